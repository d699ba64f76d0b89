#pragma once
// TsMailSlot: short text messages between processes of one user on this
// computer, used for the single-instance hand-over. A mailbox is a Unix
// datagram socket named after it in the user's private runtime folder.
// Receiving is driven by the host's event loop: it watches FileDescriptor()
// and calls DispatchPending() when it becomes readable, so messages arrive at
// once and always on the host's thread. On Windows the mailbox is the mailslot
// "\\.\mailslot\<name>", which cannot be watched: FileDescriptor() stays -1
// and the host calls DispatchPending() every CheckInterval() instead.
#include <functional>
#include <string>

#include "shell/UserFolders.h"

namespace banvero {

inline constexpr std::size_t kMaxMailBoxName = 8;
// Largest message taken in or sent; larger ones are dropped.
inline constexpr std::size_t kMaxMailSlotMessage = 16384;
// How long a send waits for room in a receiver's queue that is full.
inline constexpr int kMailSlotSendTimeoutMs = 2000;

inline constexpr std::size_t kMaxActivationToken = 512;
// The first line of an activation datagram; it is no hand-over message.
inline constexpr const char* kActivationMarker = "SACTIVATE";
// The receiver's answer to a sender that waits for it (HandOver): the
// datagram "SACCEPTED", CR LF, sent back once a message was read and taken.
inline constexpr const char* kAcceptedMarker = "SACCEPTED";

enum class TMailSendResult {
  Sent,
  NoReceiver,  // nobody serves the mailbox (or another computer was named)
  TooLarge,
  TimedOut,    // the receiver holds the mailbox but did not read (HandOver: take) it in time
};

class TsMailSlot {
 public:
  using TOnNewMessage = std::function<void(TsMailSlot& sender, const std::string& computer, const std::string& user,
                                           const std::string& time, const std::string& text)>;

  // The folder holds the mailboxes (with a trailing '/'); the default is the
  // user's private runtime folder.
  explicit TsMailSlot(std::string folder = RuntimeFolder());
  ~TsMailSlot();
  TsMailSlot(const TsMailSlot&) = delete;
  TsMailSlot& operator=(const TsMailSlot&) = delete;

  const std::string& MailBox() const { return mailBox_; }
  // Longer than 8 characters: the warning box, and the name stays. A name
  // that is not a plain file name ("/", "..") is refused without a box.
  // While active, the mailbox is re-created under the new name.
  bool SetMailBox(const std::string& name);

  bool Active() const { return active_; }
  // Activating opens the mailbox; if another process serves it already,
  // activation still counts as done but nothing is received. Deactivating
  // closes it, and messages still waiting are lost.
  void SetActive(bool active);

  // Kept for the host: receiving does not poll, so it does not pace anything.
  int CheckInterval() const { return checkInterval_; }
  void SetCheckInterval(int milliseconds) { checkInterval_ = milliseconds; }

  const std::string& ComputerName() const { return computer_; }
  const std::string& UserName() const { return user_; }

  TOnNewMessage OnNewMessage;
  // Whether one more request can be kept now (a bounded queue); unset: always.
  // A request that cannot be kept is not answered, so its sender says so.
  std::function<bool()> CanTake;
  // A desktop activation token (Wayland's XDG_ACTIVATION_TOKEN, X11's
  // DESKTOP_STARTUP_ID) that a second start passes on, so the running
  // program may raise its window in the start's name.
  std::function<void(const std::string& token)> OnActivationToken;

  // Sends the text to the mailbox on a computer ("" or "." for this one;
  // other computers cannot be reached and are dropped). Needs no activation.
  // False when nobody serves the mailbox or the message is too large; the
  // caller may ignore it, as a hand-over does.
  bool Send(const std::string& computer, const std::string& text);
  // The same, telling why a message did not go out; a receiver whose queue is
  // full is waited for at most timeoutMs, so a hung receiver never blocks us.
  TMailSendResult SendMessage(const std::string& computer, const std::string& text,
                              int timeoutMs = kMailSlotSendTimeoutMs);

  // Sends the text as SendMessage does and waits, at most timeoutMs in all,
  // until the receiver answers that it has taken the message. Sent only then;
  // TimedOut when no answer came: the message is withdrawn first, so a
  // receiver that reads it later finds its sender gone and drops it. On
  // Windows a mailslot has no way back: a message written counts as taken.
  TMailSendResult HandOver(const std::string& computer, const std::string& text,
                           int timeoutMs = kMailSlotSendTimeoutMs);

  // Sends an activation token ahead of a hand-over; tokens are printable
  // ASCII of at most kMaxActivationToken characters, others are not sent.
  TMailSendResult SendActivationToken(const std::string& token, int timeoutMs = kMailSlotSendTimeoutMs);

  // The socket the host watches while active; -1 otherwise.
  int FileDescriptor() const { return fd_; }
  // Reads every waiting message and raises OnNewMessage for each event in it.
  // Messages from another user are ignored. A sender that waits for an
  // answer (HandOver) gets kAcceptedMarker before the events are raised; one
  // that gave up waiting is gone, and its message is dropped unraised.
  // Returns the messages read.
  int DispatchPending();
  // For hosts without an event loop: waits up to timeoutMs for a message and
  // dispatches what has arrived. True when a message was read.
  bool WaitAndDispatch(int timeoutMs);

 private:
  std::string SocketPath(const std::string& mailBox) const;
  TMailSendResult SendBytes(const std::string& bytes, int timeoutMs, bool awaitAnswer = false);
  void Open();
  void Close();
  bool ReceiveOne();

  std::string folder_;
  std::string mailBox_ = "MailBox";
  bool active_ = false;
  int checkInterval_ = 1000;
  int fd_ = -1;
  std::string boundPath_;
#ifdef _WIN32
  void* slot_ = nullptr;  // the mailslot's server handle while active
#endif
  std::string computer_;
  std::string user_;
};

}  // namespace banvero
