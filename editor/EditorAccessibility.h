#pragma once
// Accessible interfaces for the editor's hand-painted widgets (the command
// grids, the symbol picker, the status bar), installed once per process.
namespace banvero {

void InstallEditorAccessibility();

}  // namespace banvero
