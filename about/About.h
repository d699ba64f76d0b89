#pragma once
// TAboutBox: the about window with the version, the maker's web link, the
// support mail link and a small animation of twelve balls flying around a
// picture. TAboutSprite is one ball's look; the flight rules are in
// editor/model/AboutSprites.
#include <QDialog>
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/AboutSprites.h"

class QLabel;
class QPushButton;
class QTimer;

namespace banvero {

inline constexpr const char* kMakerWebAddress = "https://www.ostra-veld.example/";
inline constexpr const char* kMakerWebHost = "www.ostra-veld.example";

// The 88 x 60 picture in the middle of the animation, in 16 colours.
QImage AboutPicture();

// One ball: an 8 x 8 black square with an inscribed circle of its colour, outlined in black.
class TAboutSprite {
 public:
  explicit TAboutSprite(std::uint32_t colour);
  const QImage& Bitmap() const { return bitmap_; }

 private:
  QImage bitmap_;
};

// The paint box of the animation.
class TAboutArea : public QWidget {
  Q_OBJECT
 public:
  explicit TAboutArea(const QImage& frame, QWidget* parent = nullptr);
 signals:
  void DoubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  const QImage& frame_;
};

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  // `supportRecipient` is the display name and address of the support mail;
  // `version` the program's file version (empty: none).
  TAboutBox(const std::string& supportRecipient, const std::string& version, QWidget* parent = nullptr,
            std::uint32_t seed = 0);
  ~TAboutBox() override;

  // One animation step: move, erase in clean mode, draw the balls, paint.
  void Step();
  const TAboutAnimation& Animation() const { return *animation_; }
  const QImage& Frame() const { return frame_; }
  const QImage& Background() const { return background_; }
  TAboutArea* Area() const { return area_; }
  QLabel* WebLink() const { return web_; }
  QLabel* MailLink() const { return mail_; }
  QLabel* VersionLabel() const { return version_; }
  QPushButton* OkButton() const { return ok_; }
  QTimer* StepTimer() const { return timer_; }
  bool Running() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Stop();

  std::unique_ptr<TAboutAnimation> animation_;
  std::vector<TAboutSprite> sprites_;
  QImage background_;
  QImage frame_;
  std::string mailAddress_;
  TAboutArea* area_ = nullptr;
  QLabel* web_ = nullptr;
  QLabel* mail_ = nullptr;
  QLabel* version_ = nullptr;
  QPushButton* ok_ = nullptr;
  QTimer* timer_ = nullptr;
  QTimer* idle_ = nullptr;
};

// The address part of "Display Name<address>", or the whole text without brackets.
std::string RecipientAddress(const std::string& recipient);
// "Banvero Version" (translated), a blank and the version.
std::string VersionText(const std::string& version);
// "Compiled at" (translated), a blank and the build time in the user's short date and long time formats.
QString CompiledAtText();

}  // namespace banvero
