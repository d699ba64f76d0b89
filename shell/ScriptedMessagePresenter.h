#pragma once
// A presenter that answers from a script and records what it was shown; for
// tests of the editor and the shell that must run without a screen.
#include <deque>
#include <vector>

#include "shell/MessageBox.h"

namespace banvero {

class TScriptedMessagePresenter : public TMessagePresenter {
 public:
  struct TShown {
    TMessageText message;
    TMessageStyle style;
  };

  // Answers given in order; when they run out, every box answers kMessageOk.
  void Answer(int result) { answers_.push_back(result); }
  const std::vector<TShown>& Shown() const { return shown_; }
  void Forget() { shown_.clear(); }

  int Present(const TMessageText& message, TMessageStyle style) override {
    shown_.push_back({message, style});
    if (answers_.empty()) return kMessageOk;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

 private:
  std::deque<int> answers_;
  std::vector<TShown> shown_;
};

}  // namespace banvero
