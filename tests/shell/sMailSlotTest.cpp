/*
 * Checks TsMailSlot, which passes short messages between running instances through a Unix datagram
 * socket, a file named after the mailbox in a shared folder. The fixture prepares an inactive
 * receiver in a temporary folder; a test activates it, sends from a second TsMailSlot or as raw
 * bytes, and then dispatches. A sent message waits in the socket until WaitAndDispatch or
 * DispatchPending reads it, and only then does the handler add it to received_. Send returns
 * without waiting for that, while HandOver blocks until the message is read or its time runs out,
 * so a successful hand-over needs a second thread.
 */
#include "shell/HandOver.h"
#include "shell/sMailSlot.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "shell/MessageCatalogue.h"
#include "shell/ScriptedMessagePresenter.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

using test::TempDir;

struct Received {
  std::string computer, user, time, text;
};

class sMailSlotTest : public ::testing::Test {
 protected:
  // The receiver has its name and handler but is not active, so a test can first see what happens
  // without a mailbox. The slash at the end of folder_ matters because socket paths are made by
  // appending the mailbox name directly.
  void SetUp() override {
    folder_ = dir_.Path().string() + "/";
    receiver_ = std::make_unique<TsMailSlot>(folder_);
    receiver_->SetMailBox("Banvero");
    receiver_->OnNewMessage = [this](TsMailSlot&, const std::string& computer, const std::string& user,
                                     const std::string& time, const std::string& text) {
      received_.push_back({computer, user, time, text});
    };
  }

  // The sender is never activated: sending needs the name of the target mailbox but no socket file
  // of its own. The computer "." stands for this machine.
  bool SendFromAnother(const std::string& text, const std::string& mailBox = "Banvero") {
    TsMailSlot sender(folder_);
    sender.SetMailBox(mailBox);
    return sender.Send(".", text);
  }

  // Sends raw bytes to the mailbox as another program might.
  void SendRaw(const std::string& bytes, const std::string& mailBox = "Banvero") {
    // The zeroed structure supplies the end of the path, since the copy below leaves the
    // terminator out. The path has to be shorter than sun_path, and nothing here checks that.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder_ + mailBox;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    // The socket is not bound, so the datagram carries no address to answer. The result of sending
    // is not reported; a test sees it only by dispatching.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
  }

  // Declared before receiver_, so it is destroyed after it and outlives the mailbox that lives in
  // its folder.
  TempDir dir_;
  std::string folder_;
  std::unique_ptr<TsMailSlot> receiver_;
  std::vector<Received> received_;
};

TEST_F(sMailSlotTest, StartsInactiveWithItsDefaults) {
  // A new object is needed here because SetUp has already renamed the fixture's receiver.
  TsMailSlot messenger(folder_);
  EXPECT_EQ(messenger.MailBox(), "MailBox");
  EXPECT_FALSE(messenger.Active());
  EXPECT_EQ(messenger.CheckInterval(), 1000);
  EXPECT_EQ(messenger.FileDescriptor(), -1);
  EXPECT_FALSE(messenger.UserName().empty());
  EXPECT_FALSE(messenger.ComputerName().empty());
  messenger.SetCheckInterval(900);
  EXPECT_EQ(messenger.CheckInterval(), 900);
}

TEST_F(sMailSlotTest, DeliversAMessageWithItsHeader) {
  receiver_->SetActive(true);
  ASSERT_GE(receiver_->FileDescriptor(), 0);
  // Sender and receiver share one thread: the datagram stays queued in the socket until the next
  // line dispatches it.
  ASSERT_TRUE(SendFromAnother("@send"));
  ASSERT_TRUE(receiver_->WaitAndDispatch(1000));
  ASSERT_EQ(received_.size(), 1u);
  // The text arrives with a line end added, even though none was sent.
  EXPECT_EQ(received_[0].text, "@send\r\n");
  EXPECT_EQ(received_[0].computer, receiver_->ComputerName());
  EXPECT_EQ(received_[0].user, receiver_->UserName());
  // The time has a fixed shape of 19 characters, but the separators may be any character that is
  // not a digit.
  EXPECT_TRUE(std::regex_match(received_[0].time, std::regex(R"(\d\d\D\d\d\D\d{4} \d\d\D\d\d\D\d\d)")))
      << received_[0].time;
}

TEST_F(sMailSlotTest, ThreeLinesArriveAsOneEvent) {
  receiver_->SetActive(true);
  // Both kinds of line break become CRLF, and the three lines stay one message instead of raising
  // three events.
  ASSERT_TRUE(SendFromAnother("one\ntwo\r\nthree"));
  ASSERT_TRUE(SendFromAnother(""));
  ASSERT_TRUE(receiver_->WaitAndDispatch(1000));
  // Reads whatever the wait left in the queue, so that the empty message has had its chance to
  // raise an event before the count is checked.
  receiver_->DispatchPending();
  ASSERT_EQ(received_.size(), 1u) << "an empty text raises no event";
  EXPECT_EQ(received_[0].text, "one\r\ntwo\r\nthree\r\n");
}

TEST_F(sMailSlotTest, SocketIsPrivateToTheUser) {
  receiver_->SetActive(true);
  struct stat info {};
  ASSERT_EQ(::stat((folder_ + "Banvero").c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  // On Linux, sending to a socket file needs write permission on it, so 0600 keeps other ordinary
  // users out.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  receiver_->SetActive(false);
  EXPECT_NE(::stat((folder_ + "Banvero").c_str(), &info), 0) << "closing removes the socket";
}

TEST_F(sMailSlotTest, SendingToNobodyIsDroppedSilently) {
  // The receiver exists but is not active, so there is no socket file and sending reports false
  // without any message to the user.
  EXPECT_FALSE(SendFromAnother("@send"));
  EXPECT_FALSE(SendFromAnother("@send", "Nobody"));
  TsMailSlot sender(folder_);
  sender.SetMailBox("Banvero");
  receiver_->SetActive(true);
  EXPECT_FALSE(sender.Send("FARAWAY", "@send")) << "other computers cannot be reached";
  // The computer's own name and an empty name mean the same as ".": this machine.
  EXPECT_TRUE(sender.Send(sender.ComputerName(), "@send"));
  EXPECT_TRUE(sender.Send("", "@send"));
}

TEST_F(sMailSlotTest, MessagesWhileInactiveAreLost) {
  // The first message is accepted and queued, but closing the socket throws the queue away.
  // Activating again makes a new, empty socket, so neither message may turn up later.
  receiver_->SetActive(true);
  ASSERT_TRUE(SendFromAnother("waiting"));
  receiver_->SetActive(false);
  EXPECT_FALSE(SendFromAnother("while inactive"));
  receiver_->SetActive(true);
  EXPECT_FALSE(receiver_->WaitAndDispatch(100));
  EXPECT_TRUE(received_.empty());
}

TEST_F(sMailSlotTest, MailBoxNamesAreLimitedToEightCharacters) {
  TScriptedMessagePresenter presenter;
  SetMessagePresenter(&presenter);
  receiver_->SetActive(true);
  // Nine characters are one too many: the user is warned, and the old name stays in use.
  EXPECT_FALSE(receiver_->SetMailBox("NineChars"));
  EXPECT_EQ(receiver_->MailBox(), "Banvero");
  ASSERT_EQ(presenter.Shown().size(), 1u);
  EXPECT_EQ(presenter.Shown()[0].message.text, "MailBox name cannot be greater than 8 characters long.");
  EXPECT_EQ(presenter.Shown()[0].message.caption, "Warning");
  EXPECT_EQ(presenter.Shown()[0].style, (TMessageStyle{TMessageButtons::Ok, TMessageIcon::Warning}));
  // These names are short enough, so they are refused for their characters, which could lead out
  // of the folder or name the folder itself. This refusal shows no warning, and the count of
  // messages stays at 1.
  for (const char* unsafe : {"../x", "a/b", "a\\b", "..", "."}) EXPECT_FALSE(receiver_->SetMailBox(unsafe)) << unsafe;
  EXPECT_EQ(presenter.Shown().size(), 1u);
  // The presenter is a local variable, so it is unregistered before it goes out of scope.
  SetMessagePresenter(nullptr);

  // Renaming while active moves the mailbox.
  ASSERT_TRUE(receiver_->SetMailBox("EightChr"));
  EXPECT_TRUE(receiver_->Active());
  EXPECT_FALSE(SendFromAnother("old"));
  ASSERT_TRUE(SendFromAnother("new", "EightChr"));
  ASSERT_TRUE(receiver_->WaitAndDispatch(1000));
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].text, "new\r\n");
}

TEST_F(sMailSlotTest, ASecondReceiverOfTheSameNameGetsNothing) {
  receiver_->SetActive(true);
  TsMailSlot second(folder_);
  second.SetMailBox("Banvero");
  // The name belongs to a living receiver, so the second one must not take over its socket file.
  // It counts as active but has no descriptor, and messages go on to the first.
  second.SetActive(true);
  EXPECT_TRUE(second.Active()) << "activation still counts as done";
  EXPECT_EQ(second.FileDescriptor(), -1);
  ASSERT_TRUE(SendFromAnother("first"));
  ASSERT_TRUE(receiver_->WaitAndDispatch(1000));
  EXPECT_EQ(received_.size(), 1u);
}

TEST_F(sMailSlotTest, LeftoverSocketOfADeadProcessIsReplaced) {
  {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder_ + "Banvero";
    std::memcpy(address.sun_path, path.c_str(), path.size());
    // Closing a bound socket does not remove its file, and a new bind to an existing path fails.
    // The receiver must therefore recognise that nobody is behind the file and clear it away,
    // unlike the file of a living receiver.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the file stays, as after a crash
  }
  receiver_->SetActive(true);
  ASSERT_GE(receiver_->FileDescriptor(), 0);
  ASSERT_TRUE(SendFromAnother("after crash"));
  EXPECT_TRUE(receiver_->WaitAndDispatch(1000));
}

// The handler closes the socket in the middle of a dispatch. The loop must notice this after the
// handler returns and stop, so one message is read and the second is lost with the queue.
TEST_F(sMailSlotTest, HandlerMayDeactivateTheMessenger) {
  receiver_->SetActive(true);
  receiver_->OnNewMessage = [this](TsMailSlot& sender, const std::string&, const std::string&, const std::string&,
                                   const std::string& text) {
    received_.push_back({"", "", "", text});
    sender.SetActive(false);
  };
  ASSERT_TRUE(SendFromAnother("first"));
  ASSERT_TRUE(SendFromAnother("second"));
  EXPECT_EQ(receiver_->DispatchPending(), 1);
  EXPECT_FALSE(receiver_->Active());
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].text, "first\r\n");
}

TEST_F(sMailSlotTest, OversizedAndMalformedMessagesAreDropped) {
  receiver_->SetActive(true);
  SendRaw("SMAILSLOT\r\nu\r\nc\r\nt\r\n" + std::string(kMaxMailSlotMessage + 100, 'x'));
  SendRaw("smailslot\r\nu\r\nc\r\nt\r\nlower case marker\r\n");
  // The length of 12, three zeros and nine letters, keeps the zero bytes; without it the text
  // would be empty.
  SendRaw(std::string("\0\0\0SMAILSLOT", 12));
  SendRaw("SMAILSLOT\r\nu\r\nc\r\nt\r\nfine\r\n");
  // The result counts messages read, not events raised: all four are taken from the queue, and
  // only the well-formed one reaches the handler. A malformed message therefore does not hold up
  // those behind it.
  EXPECT_EQ(receiver_->DispatchPending(), 4);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].text, "fine\r\n");
  TsMailSlot sender(folder_);
  sender.SetMailBox("Banvero");
  // The text alone already fills the limit, and the header and line end come on top.
  EXPECT_FALSE(sender.Send(".", std::string(kMaxMailSlotMessage, 'y')));
}

// A sender that waits is answered once its message is read; one that gave up
// first has its message read and dropped. A plain datagram (another program,
// an older sender) has no address to answer and is still carried out.
TEST_F(sMailSlotTest, HandOverIsAnsweredWhenReadAndWithdrawnWhenNot) {
  TsMailSlot sender(folder_);
  sender.SetMailBox("Banvero");
  // Without a mailbox the answer comes at once, not after the full second.
  EXPECT_EQ(sender.HandOver(".", "@send", 1000), TMailSendResult::NoReceiver);
  receiver_->SetActive(true);
  // HandOver blocks until it is answered, so it runs on a thread of its own with its own
  // TsMailSlot while this thread plays the receiver.
  auto answered = std::async(std::launch::async, [this] {
    TsMailSlot waiting(folder_);
    waiting.SetMailBox("Banvero");
    return waiting.HandOver(".", "taken", 5000);
  });
  ASSERT_TRUE(receiver_->WaitAndDispatch(5000));
  EXPECT_EQ(answered.get(), TMailSendResult::Sent);

  // Nobody dispatches during these 100 ms, so the sender gives up, but its datagram is still in
  // the queue.
  EXPECT_EQ(sender.HandOver(".", "too late", 100), TMailSendResult::TimedOut);
  SendRaw("SMAILSLOT\r\nu\r\nc\r\nt\r\nplain\r\n");
  // Both queued messages are read, the withdrawn one and the plain one, but only the plain one is
  // raised. Otherwise a sender that had already given up would see its request carried out after
  // all.
  EXPECT_EQ(receiver_->DispatchPending(), 2);
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_EQ(received_[0].text, "taken\r\n");
  EXPECT_EQ(received_[1].text, "plain\r\n");
  EXPECT_EQ(sender.HandOver("FARAWAY", "@send", 100), TMailSendResult::NoReceiver);
  EXPECT_EQ(sender.HandOver(".", std::string(kMaxMailSlotMessage, 'y'), 100), TMailSendResult::TooLarge);
}

// A file name with line breaks cannot smuggle a second request into a hand-over,
// and a request the receiver cannot keep (nothing in it, no room) is not answered.
TEST_F(sMailSlotTest, OneMessageIsOneRequestAndOnlyAKeptOneIsAnswered) {
  receiver_->SetActive(true);
  bool room = true;
  // CanTake is asked while a message is being dispatched, which happens on this thread, so the
  // plain bool needs no lock.
  receiver_->CanTake = [&room] { return room; };
  auto handOver = [this](const std::string& text) {
    // The text is captured by value because the task runs on after this lambda has returned. The
    // caller must keep the future, as the destructor of one from std::async waits for the task.
    return std::async(std::launch::async, [this, text] {
      TsMailSlot sender(folder_);
      sender.SetMailBox("Banvero");
      return sender.HandOver(".", text, 1500);
    });
  };
  struct Case {
    std::string text;
    bool room;
    TMailSendResult result;
    std::size_t raised;
  };
  // The first text contains a complete header of its own after a line break, yet must arrive as
  // one event. The other two are read but not kept, so their senders hear nothing and time out.
  const std::vector<Case> cases = {
      {"a\nSMAILSLOT\nu\nc\nt\n@text1`5`HACKED`.$$$", true, TMailSendResult::Sent, 1},
      {"", true, TMailSendResult::TimedOut, 0},
      {"no room", false, TMailSendResult::TimedOut, 0},
  };
  for (const Case& c : cases) {
    received_.clear();
    // Set before the message is sent, so that the dispatch below already sees it.
    room = c.room;
    auto sent = handOver(c.text);
    receiver_->WaitAndDispatch(1500);
    // For a message that is not kept, this waits until the sender's 1500 ms are over.
    EXPECT_EQ(sent.get(), c.result) << c.text;
    receiver_->DispatchPending();
    ASSERT_EQ(received_.size(), c.raised) << c.text;
    if (c.raised == 1) {
      // No file exists in this state, so the decision rests on the text alone. The embedded
      // request must not be recognised as ReplaceAndSend.
      THandOverState state;
      state.fileExists = [](const std::string&) { return false; };
      EXPECT_NE(DecideHandOver(received_[0].text, state).action, THandOverAction::ReplaceAndSend)
          << "the smuggled request is no request of its own";
    }
  }
}

// A second start's desktop token travels ahead of its hand-over and reaches
// the token handler only; a malformed one is neither sent nor raised.
TEST_F(sMailSlotTest, ActivationTokenReachesTheRunningInstance) {
  std::vector<std::string> tokens;
  receiver_->OnActivationToken = [&tokens](const std::string& token) { tokens.push_back(token); };
  receiver_->SetActive(true);
  TsMailSlot sender(folder_);
  sender.SetMailBox("Banvero");
  // The token is reported as sent although nobody has read it yet: unlike HandOver, this call does
  // not wait for an answer.
  EXPECT_EQ(sender.SendActivationToken("kwin-4711_TIME123"), TMailSendResult::Sent);
  EXPECT_TRUE(sender.Send(".", "@send"));
  // A token with a space shares the result TooLarge with one that is too long, so callers cannot
  // tell the two apart.
  EXPECT_EQ(sender.SendActivationToken("two words"), TMailSendResult::TooLarge);
  EXPECT_EQ(sender.SendActivationToken(std::string(kMaxActivationToken + 1, 'x')), TMailSendResult::TooLarge);
  SendRaw("SACTIVATE\r\nbad token\r\n");
  SendRaw("SACTIVATE\r\n\r\n");
  // Four datagrams are read: the token, the hand-over and the two raw ones. The tokens refused by
  // the sender never reached the socket.
  EXPECT_EQ(receiver_->DispatchPending(), 4);
  EXPECT_EQ(tokens, std::vector<std::string>{"kwin-4711_TIME123"});
  ASSERT_EQ(received_.size(), 1u) << "the token is no hand-over";
  EXPECT_EQ(received_[0].text, "@send\r\n");
}

// The receiver is an ordinary user (nobody) in a child process, as the
// editor runs; the test process is another user sending to it. The child
// reports by its exit status: 0 when the foreign message was read and
// ignored and its own message still arrived.
TEST_F(sMailSlotTest, MessagesOfAnotherUserAreIgnored) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a receiver as another user (CI runs as root)";
  constexpr uid_t kNobody = 65534;
  // The child needs to own the folder to create its socket file there once it has given up root.
  ASSERT_EQ(::chown(dir_.Path().c_str(), kNobody, kNobody), 0);
  // The pipes fix the order between the processes: "ready" tells the parent that the mailbox is
  // open, and "sent" tells the child that the foreign message is in the queue.
  int ready[2], sent[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(sent), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group has to change first, because after setuid the process no longer has the right to
    // change it.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::getuid() != kNobody) ::_exit(10);
    TsMailSlot receiver(folder_);
    receiver.SetMailBox("Banvero");
    int events = 0;
    receiver.OnNewMessage = [&events](TsMailSlot&, const std::string&, const std::string&, const std::string&,
                                      const std::string&) { ++events; };
    receiver.SetActive(true);
    if (receiver.FileDescriptor() < 0) ::_exit(11);
    // Open the mailbox to everyone, so only the credential check stands in the way.
    ::chmod((folder_ + "Banvero").c_str(), 0666);
    char byte = 'r';
    // Reports the mailbox as open, then blocks until the parent has sent, so the first message
    // read below must be the foreign one.
    if (::write(ready[1], &byte, 1) != 1 || ::read(sent[0], &byte, 1) != 1) ::_exit(12);
    // Read (WaitAndDispatch counts messages read) but not raised.
    if (!receiver.WaitAndDispatch(5000)) ::_exit(16);
    if (events != 0) ::_exit(13);
    // The child's own message shows that the receiver still works; without it, a receiver that
    // ignored everything would pass too.
    if (!receiver.Send(".", "@send")) ::_exit(14);
    receiver.WaitAndDispatch(5000);
    ::_exit(events == 1 ? 0 : 15);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // The parent runs as root, so the system attaches another user's credentials to a message that
  // is otherwise well formed.
  SendRaw("SMAILSLOT\r\nroot\r\nc\r\nt\r\n@send\r\n");
  // Only the arrival of the byte counts, not its value.
  ASSERT_EQ(::write(sent[1], &byte, 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no switch to nobody, 11: no mailbox, 12: pipe, "
                                       "13: the foreign message was raised, 14/15: its own message was lost, 16: nothing arrived";
  for (int fd : {ready[0], ready[1], sent[0], sent[1]}) ::close(fd);
}

}  // namespace
}  // namespace banvero
