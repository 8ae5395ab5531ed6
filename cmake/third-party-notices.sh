#!/usr/bin/env bash
# Writes THIRD-PARTY-NOTICES.txt: the licence texts of everything linked into
# quorvath.exe and quorvath-cli.exe, taken from the Debian copyright files of
# the exact packages the Windows build uses (libzip and expat from the source
# packages cmake/static-deps.sh built, the rest from the installed packages).
#   cmake/third-party-notices.sh [OUTPUT]   (default: THIRD-PARTY-NOTICES.txt)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/THIRD-PARTY-NOTICES.txt}"
src="$root/build/deps-src"

installed() { dpkg-query -W -f='${Version}' "$1"; }
source_version() { sed -n 's/^Version: //p' "$src/$1"_*.dsc | head -n1; }
source_dir() { find "$src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" -print -quit; }
rule() { printf '\n%s\n' "================================================================================"; }

for pkg in libzip expat; do
  [[ -n $(source_dir "$pkg") ]] || { echo "third-party-notices: no $pkg source in $src; run cmake/static-deps.sh mingw" >&2; exit 1; }
done

gcc_copyright=/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
{
  cat <<'HEAD'
Third-party software in quorvath.exe and quorvath-cli.exe

Both programs are linked statically with the libraries below. Each section
names the Debian package the build used, with its version, and reproduces
that package's copyright file (for GCC, the parts that concern the runtime
libraries linked into the programs).
HEAD

  rule
  echo "libzip $(source_version libzip) (Debian source package libzip)"
  rule
  cat "$(source_dir libzip)/debian/copyright"

  rule
  echo "expat $(source_version expat) (Debian source package expat)"
  rule
  cat "$(source_dir expat)/debian/copyright"

  rule
  echo "zlib $(installed libz-mingw-w64-dev) (Debian package libz-mingw-w64-dev)"
  rule
  cat /usr/share/doc/libz-mingw-w64-dev/copyright

  rule
  echo "MinGW-w64 runtime and winpthreads $(installed mingw-w64-x86-64-dev)" \
    "(Debian packages mingw-w64-x86-64-dev and mingw-w64-common $(installed mingw-w64-common))"
  rule
  cat /usr/share/doc/mingw-w64-x86-64-dev/copyright

  rule
  echo "GCC runtime libraries libstdc++ and libgcc $(installed gcc-mingw-w64-x86-64-posix-runtime)" \
    "(Debian packages gcc-mingw-w64-x86-64-posix-runtime and g++-mingw-w64-x86-64-posix" \
    "$(installed g++-mingw-w64-x86-64-posix))"
  rule
  # The packaging note, the runtime libraries' licence statement and the GCC
  # Runtime Library Exception; the rest of the file covers compilers and
  # libraries that are not linked.
  sed -n '1,/^The following is reproduced/p' "$gcc_copyright"
  echo
  sed -n '/^Files that have exception clauses/,/^ - libvtv/p' "$gcc_copyright"
  echo
  sed -n '/^GCC RUNTIME LIBRARY EXCEPTION/,/requirements of the license of GCC\./p' "$gcc_copyright"
  echo
  sed -n '/^The Debian packaging is:/,$p' "$gcc_copyright"

  rule
  echo "GNU General Public License, version 3 (/usr/share/common-licenses/GPL-3)," \
    "referred to by the GCC and MinGW-w64 sections above"
  rule
  cat /usr/share/common-licenses/GPL-3
} >"$out"
