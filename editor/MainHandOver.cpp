// The running instance's side of a hand-over: the shell decides what a
// message asks for; the window carries it out.
#include <QApplication>
#include <optional>

#include "core/CommandCatalogue.h"
#include "editor/Main.h"
#include "shell/HandOver.h"
#include "shell/QuietFlag.h"

namespace banvero {

void TMainForm::HandOver(const std::string& text) { MailSlotNewMessage(".", text); }

void TMainForm::MailSlotNewMessage(const std::string& /*computer*/, const std::string& text) {
  THandOverState state;
  state.busy = Busy();
  state.fileExists = &RegularFileExists;
  const THandOverDecision decision = DecideHandOver(text, state);
  if (decision.CloseToolWindows() && OnCloseToolWindows) OnCloseToolWindows();
  // Remote commands run without any message box, and the flag is cleared however they end.
  std::optional<TQuietScope> quiet;
  if (decision.Quiet()) quiet.emplace();
  try {
    switch (decision.action) {
      case THandOverAction::Nothing:
        break;
      case THandOverAction::BringToFront:
        BringToFront();
        break;
      case THandOverAction::Send:
        ProgramDeviceClick();
        break;
      case THandOverAction::Clear:
        NewFileClick(false);
        break;
      case THandOverAction::SelectAddress:
        SelectAddress(0, decision.address);
        break;
      case THandOverAction::ReplaceAndSend: {
        TStrokeArray& document = documents_[0];
        // One step, so the replaced program can be brought back.
        Step(0, step::kRemoteText, [&] {
          document.Clear();
          document.Add(decision.code, HandOverTextForBoard(document, decision.text));
        });
        document.ClearModified();
        history_[0].MarkSaved(document);
        ProgramDeviceClick();
        break;
      }
      case THandOverAction::OpenFile:
        OpenFile(decision.file);
        break;
      case THandOverAction::OpenFileWithPrompt:
        BringToFront();
        EnterBusyLock();
        if (SavePrompt()) {
          if (decision.library != -1 && decision.library != Library()) {
            // Both documents of the pair always share one library.
            documents_[0].SetLibrary(decision.library);
            documents_[1].SetLibrary(documents_[0].Library());
          }
          OpenFile(decision.file);
        }
        LeaveBusyLock(true);
        break;
    }
  } catch (...) {
    // Errors in a hand-over are dropped; the window goes on.
  }
}

}  // namespace banvero
