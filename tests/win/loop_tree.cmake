# Makes a tree whose folder links lead back up, from the Unix side, where Wine
# shows such links as plain folders: TREE/a/up -> .., TREE/b/side -> ../a.
file(REMOVE_RECURSE "${TREE}")
file(MAKE_DIRECTORY "${TREE}/a" "${TREE}/b")
file(WRITE "${TREE}/a/f.txt" "f")
file(WRITE "${TREE}/b/g.txt" "g")
file(CREATE_LINK ".." "${TREE}/a/up" SYMBOLIC)
file(CREATE_LINK "../a" "${TREE}/b/side" SYMBOLIC)
