#!/usr/bin/env bash
# scripts/windows-qt-deploy.sh QT_PREFIX FOLDER PROGRAM.exe...
#
# Deploys Qt Widgets programs built for Windows with our own Qt: copies them
# into FOLDER with what they need beside them: Qt6Core, Qt6Gui, Qt6Widgets,
# platforms/qwindows.dll, styles/qwindowsvistastyle.dll and mingw's runtime
# (libstdc++-6, libgcc_s_seh-1, libwinpthread-1, and libssp-0 for the stack
# protector the hardened build uses), all stripped.
set -euo pipefail
(($# >= 3)) || { echo "usage: $0 QT_PREFIX FOLDER PROGRAM.exe..." >&2; exit 2; }
qt=$1
folder=$2
shift 2
strip=x86_64-w64-mingw32-strip
gcc_runtime=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
thread_runtime=/usr/x86_64-w64-mingw32/lib

fail() {
  echo "windows-qt-deploy: FAIL: $*" >&2
  exit 1
}
command -v "$strip" >/dev/null || fail "$strip is missing (binutils-mingw-w64-x86-64)"
# copy SOURCE TARGET_FOLDER: one file, stripped of its symbols.
copy() {
  [[ -f "$1" ]] || fail "$1 is missing"
  mkdir -p "$2"
  cp "$1" "$2/"
  "$strip" --strip-unneeded "$2/$(basename "$1")"
}

mkdir -p "$folder"
for program in "$@"; do copy "$program" "$folder"; done
for library in Qt6Core Qt6Gui Qt6Widgets; do copy "$qt/bin/$library.dll" "$folder"; done
copy "$qt/plugins/platforms/qwindows.dll" "$folder/platforms"
copy "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles"
copy "$gcc_runtime/libstdc++-6.dll" "$folder"
copy "$gcc_runtime/libgcc_s_seh-1.dll" "$folder"
copy "$gcc_runtime/libssp-0.dll" "$folder"
copy "$thread_runtime/libwinpthread-1.dll" "$folder"
