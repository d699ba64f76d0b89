#include "editor/HandOverMailBox.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "editor/Main.h"
#include "shell/sMailSlot.h"

namespace banvero {

namespace {
// How often texts that wait look again whether the window has become free
// (a dialog closing sends the window no event of its own).
constexpr int kRetryMs = 100;
// Requests kept while the window is not free; a start beyond them is told its request was not taken.
constexpr std::size_t kMostWaiting = 64;
}  // namespace

THandOverMailBox::THandOverMailBox(TsMailSlot& slot) : slot_(slot), retry_(std::make_unique<QTimer>()) {
  slot_.OnNewMessage = [this](TsMailSlot&, const std::string&, const std::string&, const std::string&,
                              const std::string& text) { waiting_.push_back(text); };
  slot_.CanTake = [this] { return waiting_.size() < kMostWaiting; };
  // The second start's desktop token: Qt hands it to the compositor when
  // the hand-over then brings the window to the front.
  slot_.OnActivationToken = [](const std::string& token) {
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
    qputenv("DESKTOP_STARTUP_ID", QByteArray::fromStdString(token));
  };
  retry_->setInterval(kRetryMs);
  QObject::connect(retry_.get(), &QTimer::timeout, this, [this] { HandleWaiting(); });
  if (slot_.FileDescriptor() >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(slot_.FileDescriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Receive(); });
  } else if (slot_.Active()) {
    poll_ = std::make_unique<QTimer>();
    poll_->setInterval(slot_.CheckInterval());
    QObject::connect(poll_.get(), &QTimer::timeout, this, [this] { Receive(); });
    poll_->start();
  }
}

THandOverMailBox::~THandOverMailBox() {
  slot_.OnNewMessage = nullptr;
  slot_.CanTake = nullptr;
  slot_.OnActivationToken = nullptr;
}

void THandOverMailBox::Attach(TMainForm* form) {
  if (form_ != nullptr) form_->MessengerActivation = nullptr;
  form_ = form;
  if (form_ == nullptr) return;
  form_->MessengerActivation = [this](bool free) {
    if (free) {
      // From the event loop: the command that freed the window may still be on the stack.
      QTimer::singleShot(0, this, [this] { HandleWaiting(); });
    } else if (!form_->Ready()) {
      Close();  // the window closes
    }
  };
  if (!waiting_.empty()) retry_->start();
}

void THandOverMailBox::Receive() {
  if (slot_.DispatchPending() > 0 && !waiting_.empty()) {
    // Carried out from the event loop, not from inside the read.
    QTimer::singleShot(0, this, [this] { HandleWaiting(); });
  }
}

bool THandOverMailBox::WindowFree() const {
  if (form_ == nullptr || !form_->Ready() || form_->Busy()) return false;
  if (QApplication::activePopupWidget() != nullptr) return false;
  const QWidget* modal = QApplication::activeModalWidget();
  return modal == nullptr || modal == form_->ToolWindow();
}

void THandOverMailBox::HandleWaiting() {
  if (handling_) return;  // a text being carried out runs the loop that called us
  handling_ = true;
  while (!waiting_.empty() && WindowFree()) {
    const std::string text = std::move(waiting_.front());
    waiting_.pop_front();
    form_->MailSlotNewMessage(".", text);  // drops its own errors
  }
  handling_ = false;
  if (waiting_.empty()) {
    retry_->stop();
  } else if (!retry_->isActive()) {
    retry_->start();
  }
}

void THandOverMailBox::Close() {
  notifier_.reset();
  poll_.reset();
  retry_->stop();
  slot_.SetActive(false);
  waiting_.clear();
}

}  // namespace banvero
