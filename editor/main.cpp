/*
 * Hands the arguments to RunProgram and returns its exit code.
 */
#include "editor/Program.h"

int main(int argc, char** argv) { return banvero::RunProgram(argc, argv); }
