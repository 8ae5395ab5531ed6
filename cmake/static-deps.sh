#!/usr/bin/env bash
# Builds static libraries from Debian's source packages (so Debian's own
# patches apply), once, into PREFIX:
#   cmake/static-deps.sh mingw [PREFIX]   libzip and expat cross-built for the
#                                         MinGW-w64 build (build/mingw-deps);
#                                         zlib comes from libz-mingw-w64-dev.
#   cmake/static-deps.sh native [PREFIX]  libzip for the native builds
#                                         (build/native-deps); Debian's shared
#                                         libzip pulls in libcrypto, whose
#                                         loading cost more than a whole run
#                                         over a small folder.
# Both are built without encryption or the extra compression methods. The
# configure step of the presets runs it when the libraries are missing.
# Quiet on success; on failure prints the tail of the build log.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:-mingw}"
case $target in
  mingw) prefix="${2:-$root/build/mingw-deps}" ;;
  native) prefix="${2:-$root/build/native-deps}" ;;
  *) echo "static-deps: unknown target $target (mingw or native)" >&2; exit 2 ;;
esac
src="$root/build/deps-src"
host=x86_64-w64-mingw32
sysroot=/usr/$host

if [[ -f $prefix/lib/libzip.a && ( $target == native || -f $prefix/lib/libexpat.a ) ]]; then
  exit 0
fi

mkdir -p "$src"
log="$src/build-$target.log"
: >"$log"
trap 'rc=$?; if ((rc)); then echo "static-deps: failed, see $log" >&2; tail -n 30 "$log" >&2; fi' EXIT

as_root=()
[[ $(id -u) -ne 0 ]] && as_root=(sudo)

# apt-get source needs a deb-src entry; derive one from the binary entries so
# that it points at the same mirror and release.
have_deb_src() {
  grep -Eqs '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}
if ! have_deb_src; then
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${as_root[@]}" tee /etc/apt/sources.list.d/quorvath-deb-src.sources >/dev/null
  elif [[ -f /etc/apt/sources.list ]]; then
    sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list |
      "${as_root[@]}" tee /etc/apt/sources.list.d/quorvath-deb-src.list >/dev/null
  fi
fi
# An entry added without a refresh of the index (by an interrupted run, or by
# hand) still leaves apt without the source lists.
if [[ -z $(apt-cache showsrc libzip 2>/dev/null) ]]; then
  "${as_root[@]}" apt-get update -qq >>"$log" 2>&1
fi

source_dir() {  # the unpacked tree of a source package, e.g. libzip-1.7.3
  find "$src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" -print -quit
}

# The newest version first; a mirror may lack the files of the newest one (a
# security update not mirrored yet), so older versions of the index follow.
fetch() {
  local pkg=$1 version
  apt-get source -qq "$pkg" >>"$log" 2>&1 && return 0
  for version in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rVu); do
    apt-get source -qq "$pkg=$version" >>"$log" 2>&1 && return 0
  done
  return 1
}

cd "$src"
for pkg in libzip expat; do
  [[ -n $(source_dir "$pkg") ]] || fetch "$pkg"
done

common=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DBUILD_SHARED_LIBS=OFF
)
if [[ $target == mingw ]]; then
  common+=(
    -DCMAKE_SYSTEM_NAME=Windows
    -DCMAKE_SYSTEM_PROCESSOR=x86_64
    "-DCMAKE_C_COMPILER=$host-gcc-posix"
    "-DCMAKE_RC_COMPILER=$host-windres"
    -DCMAKE_FIND_ROOT_PATH="$sysroot;$prefix"
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
  )
  zlib=(-DZLIB_INCLUDE_DIR="$sysroot/include" -DZLIB_LIBRARY="$sysroot/lib/libz.a")
else
  # Linked into position-independent executables.
  common+=(-DCMAKE_C_COMPILER=gcc -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
  zlib=()
fi

build() {  # build NAME SOURCE-DIR cmake-options...
  local name=$1 dir=$2
  shift 2
  rm -rf "$src/build-$target-$name"
  {
    cmake -S "$dir" -B "$src/build-$target-$name" "${common[@]}" "$@"
    cmake --build "$src/build-$target-$name" -j2
    cmake --install "$src/build-$target-$name"
  } >>"$log" 2>&1
}

build libzip "$(source_dir libzip)" "${zlib[@]}" \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_WINDOWS_CRYPTO=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF

[[ $target == mingw ]] || exit 0

# Debian's expat tree holds the library in a subfolder. Debian's patches test
# "XML_DTD == 1", as its autotools build defines it; CMake's config header
# would define it empty, so it is defined on the command line instead.
expat_dir="$(source_dir expat)"
[[ -f $expat_dir/CMakeLists.txt ]] || expat_dir="$expat_dir/expat"
build expat "$expat_dir" \
  -DEXPAT_DTD=OFF -DCMAKE_C_FLAGS=-DXML_DTD=1 \
  -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
  -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF \
  -DEXPAT_BUILD_PKGCONFIG=OFF
# The trees this build used, for the notices (cmake/third-party-notices.sh).
printf 'libzip %s\nexpat %s\n' "$(basename "$(source_dir libzip)")" "$(basename "$(source_dir expat)")" \
  >"$src/used-mingw.txt"
