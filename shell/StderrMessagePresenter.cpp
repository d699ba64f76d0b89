/*
 * Shows each message as one flushed line on a C stream and answers at once with the button that
 * agrees to the least.
 */
#include "shell/StderrMessagePresenter.h"

#include <string>

namespace banvero {

namespace {

// Dropping '\r' makes a CRLF one blank: "a\r\nb" becomes "a b".
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    line += (c == '\n') ? ' ' : c;
  }
  return line;
}

// Cancel wins over No where both exist.
int RefusingAnswer(TMessageButtons buttons) {
  switch (buttons) {
    case TMessageButtons::Ok: return kMessageOk;
    case TMessageButtons::YesNo: return kMessageNo;
    case TMessageButtons::OkCancel:
    case TMessageButtons::YesNoCancel: return kMessageCancel;
  }
  // Reached only by a value outside the listed buttons.
  return kMessageCancel;
}

}  // namespace

int TStderrMessagePresenter::Present(const TMessageText& message, TMessageStyle style) {
  std::string text = OneLine(message.text);
  if (!message.detail.empty()) text += " (" + OneLine(message.detail) + ")";
  std::fprintf(stream_, "%s: %s\n", OneLine(message.caption).c_str(), text.c_str());
  std::fflush(stream_);
  return RefusingAnswer(style.buttons);
}

}  // namespace banvero
