#pragma once
// Hands a mail link, a web address or a document (the manual) to the Windows
// shell's "open" verb, which starts the program the user chose for it.
#include <string>

namespace banvero {

struct TShellOpenResult {
  bool opened = false;
  std::string reason;  // for the user when not opened
};

// Only mailto:, http:// and https:// addresses and existing documents are
// handed on: a program or script is never started this way, whatever name
// reaches here.
TShellOpenResult ShellOpen(const std::string& target);

}  // namespace banvero
