#!/bin/sh
# Takes the manual's pictures of the editor's windows under a virtual X
# display (Xvfb) and writes them to manual/images.
#   tools/screenshots/take.sh [BUILD_FOLDER]   (default: build)
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target editor-window-shots
# A fixed, plain desktop: English texts and the same fonts for every run.
LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/editor-window-shots" "$root/manual/images"
