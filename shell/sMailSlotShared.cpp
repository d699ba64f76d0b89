// The messenger's members that are the same on every platform: mailbox name
// and activity, and what a send checks before the platform's mailbox takes
// the bytes (sMailSlot.cpp, win32/sMailSlot.cpp).
#include "core/LocalTime.h"
#include "core/Translation.h"
#include "shell/LocalSeparators.h"
#include "shell/MailSlotMessage.h"
#include "shell/MailSlotRules.h"
#include "shell/MessageCatalogue.h"
#include "shell/sMailSlot.h"

namespace banvero {

namespace {

// Changes only A to Z, whatever the locale; other bytes, such as those of a UTF-8 letter, stay as
// they are and must match exactly in a comparison.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string text) {
  for (char& c : text) c = Lower(c);
  return text;
}

void ShowNameTooLong() {
  TMessagePresenter* presenter = MessagePresenter();
  // Without a presenter the warning is skipped, but SetMailBox still refuses the name.
  if (presenter == nullptr) return;
  presenter->Present({Tr("MailBox name cannot be greater than 8 characters long."), Tr("Warning")},
                     {TMessageButtons::Ok, TMessageIcon::Warning});
}

}  // namespace

bool IsPlainMailBoxName(const std::string& name) {
  // The explicit length 3 keeps the zero byte in the forbidden set; taken as a plain C string, the
  // literal would end after the backslash.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

bool IsLocalComputer(const std::string& computer, const std::string& local) {
  return computer.empty() || computer == "." || LowerCase(computer) == LowerCase(local);
}

bool IsActivationToken(std::string_view token) {
  if (token.empty() || token.size() > kMaxActivationToken) return false;
  for (const char c : token) {
    // Bytes above 127 fail either way: as negative values where char is signed, as values above
    // '~' where it is not.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

std::optional<std::string> ActivationTokenOf(std::string_view bytes) {
  const std::string_view marker = kActivationMarker;
  // The 4 extra bytes are the two CR LF pairs. Without them the 11 bytes "SACTIVATE\r\n" would
  // pass both line-end tests with one shared pair, and the size minus 4 below would wrap around.
  if (bytes.size() < marker.size() + 4 || bytes.substr(0, marker.size()) != marker) return std::nullopt;
  bytes.remove_prefix(marker.size());
  if (bytes.substr(0, 2) != "\r\n" || bytes.substr(bytes.size() - 2) != "\r\n") return std::nullopt;
  const std::string_view token = bytes.substr(2, bytes.size() - 4);
  if (!IsActivationToken(token)) return std::nullopt;
  return std::string(token);
}

std::string CurrentMailTime() {
  std::tm local{};
  LocalCalendar(std::time(nullptr), local);
  return FormatMailTime(local, LocalDateSeparator(), LocalTimeSeparator());
}

TsMailSlot::~TsMailSlot() { SetActive(false); }

bool TsMailSlot::SetMailBox(const std::string& name) {
  if (name == mailBox_) return true;
  if (name.size() > kMaxMailBoxName) {
    ShowNameTooLong();
    return false;
  }
  if (!IsPlainMailBoxName(name)) return false;
  const bool wasActive = active_;
  // SetActive returns early when the state is unchanged, so the mailbox must go inactive first for
  // the last call to open it under the new name. An inactive one stays closed and only takes the
  // name.
  SetActive(false);
  mailBox_ = name;
  SetActive(wasActive);
  return true;
}

void TsMailSlot::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active) {
    Open();
  } else {
    Close();
  }
}

bool TsMailSlot::Send(const std::string& computer, const std::string& text) {
  return SendMessage(computer, text) == TMailSendResult::Sent;
}

TMailSendResult TsMailSlot::SendMessage(const std::string& computer, const std::string& text, int timeoutMs) {
  if (!IsLocalComputer(computer, computer_)) return TMailSendResult::NoReceiver;
  return SendBytes(BuildMailSlotMessage(user_, computer_, CurrentMailTime(), text), timeoutMs);
}

TMailSendResult TsMailSlot::HandOver(const std::string& computer, const std::string& text, int timeoutMs) {
  if (!IsLocalComputer(computer, computer_)) return TMailSendResult::NoReceiver;
  return SendBytes(BuildMailSlotMessage(user_, computer_, CurrentMailTime(), text), timeoutMs, true);
}

TMailSendResult TsMailSlot::SendActivationToken(const std::string& token, int timeoutMs) {
  if (!IsActivationToken(token)) return TMailSendResult::TooLarge;
  // The longest token gives 9 + 2 + 512 + 2 = 525 bytes, far below kMaxMailSlotMessage.
  // ActivationTokenOf undoes this framing, and no answer is awaited.
  return SendBytes(std::string(kActivationMarker) + "\r\n" + token + "\r\n", timeoutMs);
}

}  // namespace banvero
