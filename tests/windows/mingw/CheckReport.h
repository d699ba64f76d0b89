// The report of the Windows check programs: one "ok: …" or "FAIL: …" line per
// check, flushed at once (the Wine test shows them as they come), and the
// exit status from the failures counted.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "shell/win32/WideText.h"

namespace banvero::check {

inline int& Failures() {
  static int failures = 0;
  return failures;
}

inline void Check(bool passed, const std::string& what) {
  std::printf("%s: %s\n", passed ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!passed) ++Failures();
}

inline int ExitStatus() { return Failures() == 0 ? 0 : 1; }

// The folder this program runs from, with its trailing backslash.
inline std::string ProgramFolderOfThis() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::string text = Utf8FromWide(path);
  return text.substr(0, text.find_last_of('\\') + 1);
}

}  // namespace banvero::check
