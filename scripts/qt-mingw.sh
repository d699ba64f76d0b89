#!/usr/bin/env bash
# scripts/qt-mingw.sh [--print-prefix | --check | --add-source-lines DEB822_FILE LIST_FILE]
#
# Builds the small Qt the Windows suite needs (qtbase: Core, Gui, Widgets, the
# qwindows platform plug-in and the windowsvista style) for 64-bit Windows from
# Debian's own qt6-base source with Debian's mingw-w64 (posix threads), and
# installs it into a cache folder outside the source tree:
#
#   ${BANVERO_QT_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/banvero}/qt6-mingw-<recipe>
#
# <recipe> is a hash of what builds Qt: the Qt version, the patch, the
# configure options, the toolchain file and the compiler's version. The
# script's own wording is not part of it, so a changed comment never costs a
# new Qt build; a changed option or compiler always does. The stamp file is
# written last: a folder without it is an interrupted build and is built again
# from scratch.
#
#   --print-prefix  print the folder for the current recipe and stop
#   --check         exit 0 when that folder holds a finished build, 1 when not
#   --add-source-lines  only add the deb-src entries to the two apt files named
#
# Needs: mingw-w64 (posix), cmake, ninja-build, dpkg-dev (apt-get source) and
# the host's Qt 6.4 tools (qt6-base-dev, qt6-base-dev-tools). The source is
# fetched through a private apt source list and package lists in the build's
# scratch folder (apt's -o Dir::Etc::... options): the system's apt
# configuration is left as it was.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
script="$root/scripts/qt-mingw.sh"
patch_file="$root/scripts/qt-mingw/qwindows-directwrite-needs-direct2d.patch"
toolchain="$root/cmake/toolchain-mingw-w64-posix.cmake"
qt_version=6.4.2

fail() {
  echo "qt-mingw: FAIL: $*" >&2
  exit 1
}
say() { echo "qt-mingw: $*" >&2; }

# The configure options that shape the build (the paths of one run are added
# where it runs). They are part of the recipe.
features_off=(pkg_config opengl vulkan dbus sql network testlib printsupport xml concurrent
  direct2d tabletevent freetype fontconfig icu glib zstd
  system_zlib system_png system_jpeg system_harfbuzz system_pcre2 system_doubleconversion
  system_textmarkdownreader)
qt_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DINPUT_opengl=no)
for feature in "${features_off[@]}"; do qt_options+=("-DFEATURE_$feature=OFF"); done

compiler_version() {
  x86_64-w64-mingw32-g++-posix --version 2>/dev/null | head -n 1 || echo "no compiler"
}
recipe=$( {
  echo "qt $qt_version"
  echo "patch"; cat "$patch_file"
  echo "options"; printf '%s\n' "${qt_options[@]}"
  echo "toolchain"; cat "$toolchain"
  echo "compiler"; compiler_version
} | sha256sum | cut -c1-16)
cache=${BANVERO_QT_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/banvero}
prefix="$cache/qt6-mingw-$recipe"
stamp="$prefix/banvero-qt-mingw.stamp"

# Adds deb-src beside every Debian deb entry of the two files that lacks one;
# running it again changes nothing. Tells on stdout whether it changed a file.
add_source_lines() {
  local deb822=$1 classic=$2
  if [[ -f "$deb822" ]] && grep -qE '^Types:[[:space:]]*deb[[:space:]]*$' "$deb822"; then
    say "enabling source lines in $deb822"
    sed -i -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb deb-src/' "$deb822"
    echo changed
  fi
  if [[ -f "$classic" ]]; then
    local line missing=()
    while IFS= read -r line; do
      [[ "$line" =~ ^deb[[:space:]]+(.*debian.*)$ ]] || continue
      grep -qxF "deb-src ${BASH_REMATCH[1]}" "$classic" || missing+=("deb-src ${BASH_REMATCH[1]}")
    done < "$classic"
    if ((${#missing[@]} > 0)); then
      say "adding source lines to $classic"
      printf '%s\n' "${missing[@]}" | tee -a "$classic" >/dev/null
      echo changed
    fi
  fi
}

# apt run on a private source list and private package lists under $work/apt,
# so fetching the source changes nothing in the system's apt configuration.
private_apt=()
prepare_private_apt() {
  local dir=$work/apt
  mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    cp /etc/apt/sources.list.d/debian.sources "$dir/sources.list.d/debian.sources"
  fi
  if [[ -f /etc/apt/sources.list ]]; then cp /etc/apt/sources.list "$dir/sources.list"; else : >"$dir/sources.list"; fi
  add_source_lines "$dir/sources.list.d/debian.sources" "$dir/sources.list" >/dev/null
  private_apt=(-o "Dir::Etc::SourceList=$dir/sources.list" -o "Dir::Etc::SourceParts=$dir/sources.list.d"
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" -o Debug::NoLocking=1)
  # As root apt downloads as its own sandbox user, who cannot enter a scratch
  # folder made private to root.
  if [[ $(id -u) -eq 0 ]]; then private_apt+=(-o APT::Sandbox::User=root); fi
  logged "reading Debian's source lists into $dir" apt-get "${private_apt[@]}" update -qq
}

source_known() {
  apt-cache "${private_apt[@]}" showsrc qt6-base 2>/dev/null | grep -q "^Version: $qt_version"
}

case "${1:-}" in
  --print-prefix) echo "$prefix"; exit 0 ;;
  --check) [[ -f "$stamp" ]]; exit ;;
  --add-source-lines) (($# == 3)) || fail "--add-source-lines needs two files"; add_source_lines "$2" "$3"; exit 0 ;;
  "") ;;
  *) fail "unknown option '$1' (use --print-prefix, --check or --add-source-lines)" ;;
esac

if [[ -f "$stamp" ]]; then
  say "Qt for mingw-w64 is already built: $prefix"
  echo "$prefix"
  exit 0
fi

need_program() {
  command -v "$1" >/dev/null 2>&1 || fail "'$1' is missing (Debian package $2)"
}
need_program x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64
need_program cmake cmake
need_program ninja ninja-build
need_program patch patch
need_program dpkg-source dpkg-dev
[[ -x /usr/lib/qt6/libexec/moc ]] || fail "the host's Qt tools are missing (Debian package qt6-base-dev-tools)"
[[ -d /usr/lib/x86_64-linux-gnu/cmake/Qt6 ]] || fail "the host's Qt is missing (Debian package qt6-base-dev)"

mkdir -p "$cache"
exec 9>"$prefix.lock"
flock 9
if [[ -f "$stamp" ]]; then
  say "another run finished the build meanwhile: $prefix"
  echo "$prefix"
  exit 0
fi
rm -rf "$prefix"

work=$(mktemp -d "${TMPDIR:-/tmp}/banvero-qt-mingw.XXXXXX")
log="$cache/qt6-mingw-$recipe.log"
: > "$log"
cleanup() {
  if [[ "${BANVERO_QT_MINGW_KEEP:-}" == 1 ]]; then say "build folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
# Runs a long step with its output in the log; on failure shows the log's end.
logged() {
  local what=$1
  shift
  say "$what (log: $log)"
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "$what failed; the whole log is $log"
  fi
}

prepare_private_apt
source_known || fail "apt knows no qt6-base $qt_version source package, even with Debian's source lines"
(cd "$work" && logged "fetching Debian's qt6-base source" apt-get "${private_apt[@]}" source -qq qt6-base)
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "qt6-base-$qt_version*" | head -n 1)
[[ -n "$src" ]] || fail "apt-get source left no qt6-base-$qt_version folder in $work"

patch -d "$src" -p1 --forward --batch --dry-run < "$patch_file" >>"$log" 2>&1 ||
  fail "the patch $(basename "$patch_file") does not apply to $(basename "$src")"
patch -d "$src" -p1 --forward --batch < "$patch_file" >>"$log" 2>&1

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$work" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
fi

configure=(cmake -S "$src" -B "$work/build" "${qt_options[@]}"
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "${launcher[@]}")

jobs=${BANVERO_QT_MINGW_JOBS:-$(nproc 2>/dev/null || echo 2)}
started=$(date +%s)
logged "configuring qtbase for mingw-w64" "${configure[@]}"
logged "building qtbase with $jobs jobs (about 16 minutes on 2 idle cores)" \
  cmake --build "$work/build" --parallel "$jobs"
logged "installing into $prefix" cmake --install "$work/build" --strip

for needed in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll \
  plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll \
  lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake bin/qt-cmake; do
  [[ -e "$prefix/$needed" ]] || fail "the install lacks $needed"
done
printf 'qtbase %s for x86_64-w64-mingw32 (posix)\nrecipe %s\nbuilt %s in %s s\n' \
  "$(basename "$src")" "$recipe" "$(date -u +%FT%TZ)" "$(($(date +%s) - started))" > "$stamp"
say "done: $prefix"
echo "$prefix"
