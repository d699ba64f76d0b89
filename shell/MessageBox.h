#pragma once
// What a message box shows and how it answers, independent of the window
// system: the presenter (a Qt box in the editor, stderr in the CLI, scripted
// answers in tests) turns it into a real box.
#include <string>
#include <utility>

namespace banvero {

enum class TMessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMessageIcon { None, Information, Warning, Error, Question };

struct TMessageStyle {
  TMessageButtons buttons = TMessageButtons::Ok;
  TMessageIcon icon = TMessageIcon::None;
  bool operator==(const TMessageStyle&) const = default;
};

// Results as the callers test them; kMessageNone means no box was shown.
enum TMessageResult : int {
  kMessageNone = 0,
  kMessageOk = 1,
  kMessageCancel = 2,
  kMessageYes = 6,
  kMessageNo = 7,
};

struct TMessageText {
  TMessageText() = default;
  TMessageText(std::string text, std::string caption, std::string detail = {})
      : text(std::move(text)), caption(std::move(caption)), detail(std::move(detail)) {}

  std::string text;     // translated, pieces joined with CR LF
  std::string caption;  // translated
  // The exact reason behind the text (a device path and what it answered);
  // shown under it, so the box keeps its usual first line. May be empty.
  std::string detail;
};

class TMessagePresenter {
 public:
  virtual ~TMessagePresenter() = default;
  // Shows the box modally and returns the button chosen (a TMessageResult).
  virtual int Present(const TMessageText& message, TMessageStyle style) = 0;
};

}  // namespace banvero
