#!/usr/bin/env bash
# Writes the third-party notices of quorvath.exe and quorvath-cli.exe: the
# licence texts of everything linked into them, taken from the Debian
# copyright files of the exact packages this build used (libzip and expat
# from the source trees cmake/static-deps.sh built, the rest from the
# installed packages). tools/package puts them into the release archive.
#   cmake/third-party-notices.sh OUTPUT
# A Debian revision newer than the last release's (a security update) is
# taken as it is. An upstream version other than the one in
# cmake/third-party-versions.txt is reported on standard error, so that its
# licence can be read before the release; it does not fail the step.
# QUORVATH_DEPS_SRC names another folder of source trees, QUORVATH_DOC_DIR
# another folder of the installed packages' documentation (the tests use them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: third-party-notices.sh OUTPUT}"
src="${QUORVATH_DEPS_SRC:-$root/build/deps-src}"
reviewed="$root/cmake/third-party-versions.txt"
doc="${QUORVATH_DOC_DIR:-/usr/share/doc}"

fail() {
  echo "third-party-notices: $*" >&2
  exit 1
}
installed() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null || fail "the package $1 is not installed; run tools/setup"
}
# The tree the build used: the one static-deps.sh recorded, else the only one.
source_dir() {
  local pkg=$1 dir
  if [[ -f $src/used-mingw.txt ]]; then
    dir="$(sed -n "s/^$pkg //p" "$src/used-mingw.txt")"
    [[ -n $dir && -d $src/$dir ]] && { echo "$src/$dir"; return; }
  fi
  local trees=()
  for dir in "$src/$pkg"-[0-9]*/; do [[ -d $dir ]] && trees+=("${dir%/}"); done
  ((${#trees[@]} == 1)) ||
    fail "${#trees[@]} source trees of $pkg in $src and no record of the one built; run cmake/static-deps.sh mingw"
  echo "${trees[0]}"
}
tree_version() {
  dpkg-parsechangelog -l "$1/debian/changelog" -S Version 2>/dev/null || fail "no Debian changelog in $1"
}
# Debian's version without its epoch and revision, and without the
# repacking suffix (+dfsg), which removes files but changes no licence.
upstream() {
  local v="${1#*:}"
  v="${v%-*}"
  echo "${v%%+dfsg*}"
}
notes=()
# compare NAME VERSION: a note where the upstream version is not the reviewed one.
compare() {
  local name=$1 version=$2 known
  known="$(sed -n "s/^$name //p" "$reviewed")"
  local now
  now="$(upstream "$version")"
  [[ $now == "$known" ]] && return
  if [[ -z $known ]]; then
    notes+=("$name $now is not in ${reviewed#"$root"/}")
  elif dpkg --compare-versions "$now" gt "$known"; then
    notes+=("$name $now is newer than $known, the version the last release's notices carried")
  else
    notes+=("$name $now is older than $known, the version the last release's notices carried")
  fi
}
# The packaging note, the runtime libraries' licence statement and the GCC
# Runtime Library Exception; the rest of the file covers compilers and
# libraries that are not linked. Where an update of the package has changed
# the file's layout so that these parts are not found, the whole file.
gcc_parts() {
  local parts
  parts="$(
    sed -n '1,/^The following is reproduced/p' "$gcc_copyright"
    echo
    sed -n '/^Files that have exception clauses/,/^ - libvtv/p' "$gcc_copyright"
    echo
    sed -n '/^GCC RUNTIME LIBRARY EXCEPTION/,/requirements of the license of GCC\./p' "$gcc_copyright"
    echo
    sed -n '/^The Debian packaging is:/,$p' "$gcc_copyright"
  )"
  if grep -q '^GCC RUNTIME LIBRARY EXCEPTION' <<<"$parts" && grep -q 'requirements of the license of GCC\.' <<<"$parts" &&
    grep -q '^The Debian packaging is:' <<<"$parts"; then
    printf '%s\n' "$parts"
  else
    cat "$gcc_copyright"
  fi
}
rule() { printf '\n%s\n' "================================================================================"; }

libzip_dir="$(source_dir libzip)"
expat_dir="$(source_dir expat)"
libzip_version="$(tree_version "$libzip_dir")"
expat_version="$(tree_version "$expat_dir")"
zlib_version="$(installed libz-mingw-w64-dev)"
mingw_version="$(installed mingw-w64-x86-64-dev)"
gcc_version="$(installed gcc-mingw-w64-x86-64-posix-runtime)"
compare libzip "$libzip_version"
compare expat "$expat_version"
compare zlib "$zlib_version"
compare mingw-w64 "$mingw_version"
compare gcc "$gcc_version"

gcc_copyright="$doc/gcc-mingw-w64-x86-64-posix-runtime/copyright"
for f in "$libzip_dir/debian/copyright" "$expat_dir/debian/copyright" "$doc/libz-mingw-w64-dev/copyright" \
  "$doc/mingw-w64-x86-64-dev/copyright" "$gcc_copyright" /usr/share/common-licenses/GPL-3; do
  [[ -s $f ]] || fail "no licence text at $f"
done

{
  cat <<'HEAD'
Third-party software in quorvath.exe and quorvath-cli.exe

Both programs are linked statically with the libraries below. Each section
names the Debian package the build used, with its version, and reproduces
that package's copyright file (for GCC, the parts that concern the runtime
libraries linked into the programs).
HEAD

  rule
  echo "libzip $libzip_version (Debian source package libzip)"
  rule
  cat "$libzip_dir/debian/copyright"

  rule
  echo "expat $expat_version (Debian source package expat)"
  rule
  cat "$expat_dir/debian/copyright"

  rule
  echo "zlib $zlib_version (Debian package libz-mingw-w64-dev)"
  rule
  cat "$doc/libz-mingw-w64-dev/copyright"

  rule
  echo "MinGW-w64 runtime and winpthreads $mingw_version" \
    "(Debian packages mingw-w64-x86-64-dev and mingw-w64-common $(installed mingw-w64-common))"
  rule
  cat "$doc/mingw-w64-x86-64-dev/copyright"

  rule
  echo "GCC runtime libraries libstdc++ and libgcc $gcc_version" \
    "(Debian packages gcc-mingw-w64-x86-64-posix-runtime and g++-mingw-w64-x86-64-posix" \
    "$(installed g++-mingw-w64-x86-64-posix))"
  rule
  gcc_parts

  rule
  echo "GNU General Public License, version 3 (/usr/share/common-licenses/GPL-3)," \
    "referred to by the GCC and MinGW-w64 sections above"
  rule
  cat /usr/share/common-licenses/GPL-3
} >"$out"

for n in "${notes[@]}"; do
  echo "third-party-notices: review: $n; read its licence in $out, then update ${reviewed#"$root"/}" >&2
done
