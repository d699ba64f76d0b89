#pragma once
// Message boxes and file dialogs with scripted answers, for the window's
// logic and the window itself.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "flash/FlashController.h"

namespace banvero::test {

struct ShownMessage {
  std::string text;
  std::string caption;
  TFlashButtons buttons;
  TFlashIcon icon;
};

class ScriptedDialogs : public TFlashDialogs {
 public:
  std::deque<TFlashAnswer> answers;  // for questions; an empty queue answers No/Cancel (Close)
  std::deque<std::string> files;     // chosen files; "" cancels the dialog
  std::vector<ShownMessage> messages;
  std::vector<std::string> folders;  // the folder each file dialog opened in
  std::vector<std::string> offeredNames;
  // Runs while a message box is up, before it is answered (events the
  // window may receive meanwhile, such as a close request).
  std::function<void()> onMessage;

  TFlashAnswer Message(const std::string& text, const std::string& caption, TFlashButtons buttons,
                       TFlashIcon icon) override {
    messages.push_back({text, caption, buttons, icon});
    if (onMessage) onMessage();
    if (buttons == TFlashButtons::Ok) return TFlashAnswer::Ok;
    if (answers.empty()) {
      const bool cancels = buttons == TFlashButtons::OkCancel || buttons == TFlashButtons::RepairFormatClose;
      return cancels ? TFlashAnswer::Cancel : TFlashAnswer::No;
    }
    const TFlashAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool ChooseFileToStore(const std::string& folder, std::string& path) override { return Choose(folder, path); }
  bool ChooseRestoreTarget(const std::string& folder, const std::string& name, std::string& path) override {
    offeredNames.push_back(name);
    return Choose(folder, path);
  }

 private:
  bool Choose(const std::string& folder, std::string& path) {
    folders.push_back(folder);
    if (files.empty()) return false;
    path = files.front();
    files.pop_front();
    return !path.empty();
  }
};

}  // namespace banvero::test
