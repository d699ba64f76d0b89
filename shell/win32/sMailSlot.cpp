// The messenger on Windows: the mailslot "\\.\mailslot\<name>" of this
// computer. The receiver is polled (mailslots cannot be waited on together
// with window messages); the sender writes one message into it. Text on the
// wire is UTF-8, so file names outside the ANSI code page arrive intact.
//
// A mailslot is reachable from other computers of the network and, by name,
// from other sessions; hand-over messages can program a board, so only this
// user's own local processes (and the system) may write to ours.
#include "shell/sMailSlot.h"

#include <windows.h>
#include <sddl.h>
// windows.h maps SendMessage to SendMessageW, which would rename ours.
#undef SendMessage

#include <string_view>
#include <vector>

#include "shell/MailSlotMessage.h"
#include "shell/MailSlotRules.h"
#include "shell/win32/WideText.h"

namespace banvero {

namespace {

constexpr const char* kNoName = "NoName";
constexpr int kPollSliceMs = 50;

std::string LocalComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(name, &size) || size == 0) return kNoName;
  return Utf8FromWide(std::wstring_view(name, size));
}

std::string LocalUserName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  if (!::GetUserNameW(name, &size) || size <= 1) return kNoName;
  return Utf8FromWide(std::wstring_view(name, size - 1));  // size counts the terminating zero
}

// "Deny network logons; allow this user and the system", in the platform's
// descriptor language; empty when the user's identity cannot be read.
std::wstring OwnUserOnlyDescriptor() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::vector<unsigned char> buffer(256);
  DWORD size = 0;
  BOOL ok = ::GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size);
  if (!ok && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(size);
    ok = ::GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size);
  }
  ::CloseHandle(token);
  if (!ok) return {};
  wchar_t* sid = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) return {};
  std::wstring descriptor = L"D:P(D;;GA;;;NU)(A;;GA;;;" + std::wstring(sid) + L")(A;;GA;;;SY)";
  ::LocalFree(sid);
  return descriptor;
}

std::wstring SlotPath(const std::string& mailBox) { return L"\\\\.\\mailslot\\" + WideFromUtf8(mailBox); }

}  // namespace

TsMailSlot::TsMailSlot(std::string folder)
    : folder_(std::move(folder)), computer_(LocalComputerName()), user_(LocalUserName()) {}

void TsMailSlot::Open() {
  // Bounded messages, reads that never wait. When another process serves
  // the name, creation fails and nothing is received, as on every platform.
  // Without its descriptor the mailbox stays closed rather than open to all.
  const std::wstring descriptor = OwnUserOnlyDescriptor();
  PSECURITY_DESCRIPTOR security = nullptr;
  if (descriptor.empty() || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor.c_str(), SDDL_REVISION_1,
                                                                                    &security, nullptr)) {
    return;
  }
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), security, FALSE};
  HANDLE slot =
      ::CreateMailslotW(SlotPath(mailBox_).c_str(), static_cast<DWORD>(kMaxMailSlotMessage), 0, &attributes);
  ::LocalFree(security);
  if (slot != INVALID_HANDLE_VALUE) slot_ = slot;
}

void TsMailSlot::Close() {
  if (slot_ == nullptr) return;
  ::CloseHandle(static_cast<HANDLE>(slot_));
  slot_ = nullptr;
}

// A local mailslot takes a message at once or not at all, so there is nothing
// to wait for. It has no way back to the sender either: a message written to
// the running instance's mailslot counts as taken, which it is, as that
// mailslot stays open while the instance runs (busy or not).
TMailSendResult TsMailSlot::SendBytes(const std::string& message, int /*timeoutMs*/, bool /*awaitAnswer*/) {
  if (message.size() > kMaxMailSlotMessage) return TMailSendResult::TooLarge;
  HANDLE file = ::CreateFileW(SlotPath(mailBox_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return TMailSendResult::NoReceiver;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
  ::CloseHandle(file);
  return ok && written == message.size() ? TMailSendResult::Sent : TMailSendResult::NoReceiver;
}

bool TsMailSlot::ReceiveOne() {
  if (slot_ == nullptr) return false;
  DWORD next = MAILSLOT_NO_MESSAGE;
  DWORD waiting = 0;
  if (!::GetMailslotInfo(static_cast<HANDLE>(slot_), nullptr, &next, &waiting, nullptr) ||
      next == MAILSLOT_NO_MESSAGE) {
    return false;
  }
  // The slot's size limit bounds next; an empty message still has to be taken out.
  std::vector<char> buffer(next > 0 ? next : 1);
  DWORD got = 0;
  if (!::ReadFile(static_cast<HANDLE>(slot_), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
    return false;
  }
  const std::string_view bytes(buffer.data(), got);
  if (const auto token = ActivationTokenOf(bytes)) {
    if (OnActivationToken) OnActivationToken(*token);
    return true;
  }
  // One request per message: a second one inside it came from line breaks in an argument.
  const std::vector<TMailSlotEvent> events = ParseMailSlotMessage(bytes);
  if (!events.empty() && OnNewMessage && (!CanTake || CanTake())) {
    const TMailSlotEvent& event = events.front();
    OnNewMessage(*this, event.computer, event.user, event.time, event.text);
  }
  return true;
}

int TsMailSlot::DispatchPending() {
  int count = 0;
  // The handler may deactivate or re-create the mailbox; slot_ is read afresh each time.
  while (slot_ != nullptr && ReceiveOne()) ++count;
  return count;
}

bool TsMailSlot::WaitAndDispatch(int timeoutMs) {
  if (slot_ == nullptr) return false;
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    if (DispatchPending() > 0) return true;
    if (slot_ == nullptr || ::GetTickCount64() >= deadline) return false;
    ::Sleep(kPollSliceMs);
  }
}

}  // namespace banvero
