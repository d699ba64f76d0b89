#pragma once
// The presenter of programs without windows (banvero-cli): each message goes
// to stderr as one line, "<caption>: <text>", with its line breaks shown as
// blanks. Nobody can answer, so questions take their refusing button.
#include <cstdio>

#include "shell/MessageBox.h"

namespace banvero {

class TStderrMessagePresenter : public TMessagePresenter {
 public:
  explicit TStderrMessagePresenter(std::FILE* stream = stderr) : stream_(stream) {}
  int Present(const TMessageText& message, TMessageStyle style) override;

 private:
  std::FILE* stream_;
};

}  // namespace banvero
