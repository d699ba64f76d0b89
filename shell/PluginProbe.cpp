// Questions about a plug-in file answered by loading it: the same on every
// platform, on top of the platform's TPluginLibrary.
#include "shell/PluginLibrary.h"

namespace banvero {

TPluginLibrary::~TPluginLibrary() { Free(); }

bool LibraryLoads(const std::string& absolutePath) {
  TPluginLibrary library;
  return library.Load(absolutePath);
}

bool LibraryExports(const std::string& absolutePath, const char* entry) {
  TPluginLibrary library;
  return library.Load(absolutePath) && library.Entry(entry) != nullptr;
}

}  // namespace banvero
