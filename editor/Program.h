#pragma once
// The editor program: single instance, hand-over of a second start, the
// view-only start, the screen check, then the main window and its event loop.
namespace banvero {

int RunProgram(int argc, char** argv);

}  // namespace banvero
