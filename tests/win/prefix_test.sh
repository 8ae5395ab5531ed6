#!/usr/bin/env bash
# A prefix made by tools/wine-prefix keeps the profile's folders inside it: a
# home folder with XDG folders of its own (which Wine would link to) sees
# nothing of a file a Windows program writes to the Desktop, and an older
# prefix with Wine's links is repaired.
#   prefix_test.sh SOURCE-DIR WORK-DIR
set -euo pipefail
src=$1 work=$(realpath -m "$2")
rm -rf "$work"
mkdir -p "$work/home/Desktop" "$work/home/Documents" "$work/home/Music"
export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all
unset XDG_CONFIG_HOME
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
fail() { echo "prefix_test: $*" >&2; exit 1; }

check() {
  local user folder path
  for user in "$WINEPREFIX"/drive_c/users/*; do
    [[ ${user##*/} == Public ]] && continue
    for folder in Desktop Documents Downloads Music Pictures Videos; do
      path="$user/$folder"
      [[ -d $path && ! -L $path ]] || fail "$path is not a real folder: $(ls -ld "$path" 2>&1)"
      [[ $(realpath "$path") == "$(realpath "$WINEPREFIX")"/* ]] || fail "$path is outside the prefix"
    done
  done
}

"$src/tools/wine-prefix"
check
"$src/tools/wine-run" cmd /c 'echo x>%USERPROFILE%\Desktop\probe.txt' </dev/null >/dev/null 2>&1
ls "$WINEPREFIX"/drive_c/users/*/Desktop/probe.txt >/dev/null 2>&1 || fail "the Desktop of the prefix did not get the file"
[[ -z $(find "$HOME" -name probe.txt) ]] || fail "a file written to the Desktop landed in the home folder"

# A prefix as Wine leaves it, with its links, is put right by the next run.
desktop="$WINEPREFIX/drive_c/users/$(id -un)/Desktop"
rm -rf "$desktop"
ln -s "$HOME/Desktop" "$desktop"
"$src/tools/wine-run" cmd /c exit 0 </dev/null >/dev/null 2>&1
check
[[ -d $HOME/Desktop ]] || fail "the repair removed the home folder's Desktop"
echo "prefix_test: the profile's folders are inside the prefix"
