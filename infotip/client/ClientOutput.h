#pragma once
// Output helpers of the test client: UTF-8 lines on stdout, check results.
#include <windows.h>

#include <string>

namespace banvero::infotip::client {

std::string ToUtf8(const wchar_t* text);

// Prints a tip one line per tip line, as `banvero-cli info` does.
void PrintTipLines(const wchar_t* tip);
void PrintLine(const std::string& line);

// Collects check results; each prints "ok NAME" or "FAIL NAME: detail".
class CheckList {
 public:
  void Expect(bool passed, const std::string& name, const std::string& detail = {});
  void ExpectResult(HRESULT actual, HRESULT expected, const std::string& name);
  int Failures() const { return failures_; }

 private:
  int failures_ = 0;
};

std::string HexResult(HRESULT result);

}  // namespace banvero::infotip::client
