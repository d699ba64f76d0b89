/*
 * Builds and runs the about window: a picture with balls flying around it, two link labels, a
 * version label and the OK button. The constructor draws a fixed background, copies it to a frame
 * and hands that frame by reference to the paint area, so later drawing must go into the same
 * frame object. Showing the window starts two timers; a tick of either moves the animation, draws
 * the balls into the frame and asks the area to repaint. Hiding or destroying the window stops
 * both.
 */
#include "about/About.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <random>

#include "core/FontStream.h"
#include "core/Translation.h"
#include "editor/QtColor.h"
#include "editor/UrlOpener.h"
#include "support/SupportMail.h"

namespace banvero {

namespace {

constexpr int kClientWidth = 282;
constexpr int kClientHeight = 185;
// Runs beside the idle timer on the same Step, so the two rates add up: about 25 plus 66 steps a
// second at most.
constexpr int kStepTimerMs = 40;
// The idle steps: one per scheduler tick while the window has nothing else to do.
constexpr int kIdleStepMs = 15;

// The 16 colours of the picture and the balls.
QList<QRgb> SixteenColours() {
  return {qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
          qRgb(0, 0, 128),   qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
          qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(255, 255, 0),
          qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// Writes a text with the board's own 8 x 8 glyphs, one pixel per dot.
void DrawBoardText(QImage& image, const QString& text, int x, int y, QRgb colour) {
  static const TFontStream font;
  for (const QChar ch : text) {
    const auto rows = font.Glyph(0, static_cast<std::uint8_t>(ch.toLatin1()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
      for (int dot = 0; dot < 8; ++dot) {
        // The highest bit is the leftmost dot: a row of 0x81 sets dots 0 and 7. Dots outside the
        // image are skipped, so a text may run over the edge.
        if ((rows[static_cast<std::size_t>(row)] & (0x80 >> dot)) != 0 && image.rect().contains(x + dot, y + row))
          image.setPixel(x + dot, y + row, colour);
      }
    }
    x += 8;
  }
}

// Bold and a little smaller than the dialog's font, so the three lines fit beside the button.
QFont LabelFont(QFont font) {
  font.setBold(true);
  // A font set in pixels reports a point size of -1 and keeps its size.
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 0.85);
  return font;
}

// __DATE__ pads a one-digit day with a second blank; simplified() leaves a single one, so that the
// pattern with "d" matches.
QString BuildTimeText() {
  // The compiler's own date ("Mmm dd yyyy") and time of this build.
  const QDate date = QDate::fromString(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
  const QTime time = QTime::fromString(QString::fromLatin1(__TIME__), QStringLiteral("HH:mm:ss"));
  const QLocale locale;
  return locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(time, QLocale::LongFormat);
}

}  // namespace

QImage AboutPicture() {
  QImage image(kAboutPictureWidth, kAboutPictureHeight, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 128));
  QPainter painter(&image);
  painter.setPen(QColor(192, 192, 192));
  painter.drawRect(0, 0, kAboutPictureWidth - 1, kAboutPictureHeight - 1);
  // A running-text board on the wall: grey case, black face, red dots.
  painter.fillRect(6, 8, 76, 26, QColor(128, 128, 128));
  painter.fillRect(8, 10, 72, 22, Qt::black);
  painter.end();
  // Seven glyphs of 8 dots take 56 pixels, x 16 to 71, which centres them on the 72-pixel face
  // starting at x 8.
  DrawBoardText(image, QStringLiteral("BANVERO"), 16, 17, qRgb(255, 0, 0));
  // begin() resets the painter, so the pen has to be set again.
  painter.begin(&image);
  // Its cable down to the serial plug.
  painter.setPen(QColor(192, 192, 192));
  painter.drawLine(44, 34, 44, 38);
  painter.fillRect(40, 38, 9, 4, QColor(192, 192, 192));
  painter.end();
  DrawBoardText(image, QStringLiteral("Ostra-Veld"), 4, 46, qRgb(255, 255, 0));
  // Every colour drawn above is in the table, so the reduction to indexed pixels changes none of
  // them.
  return image.convertToFormat(QImage::Format_Indexed8, SixteenColours(), Qt::ThresholdDither | Qt::AvoidDither);
}

// The bitmap has no transparency: the black corners around the circle are copied with it and cover
// what lies beneath.
TAboutSprite::TAboutSprite(std::uint32_t colour) : bitmap_(kSpriteSize, kSpriteSize, QImage::Format_RGB32) {
  bitmap_.fill(Qt::black);
  QPainter painter(&bitmap_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::black);
  painter.setBrush(ToQColor(static_cast<TColor>(colour)));
  painter.drawEllipse(0, 0, kSpriteSize - 1, kSpriteSize - 1);
}

// ---- the animation area -----------------------------------------------------------

TAboutArea::TAboutArea(const QImage& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName(QStringLiteral("AnimationArea"));
  setFixedSize(kAboutAreaWidth, kAboutAreaHeight);
  // Qt no longer clears the widget before painting, so paintEvent must fill all of it; the frame
  // has the size of the area. As frame_ is a reference, the owner's image has to exist as long as
  // the area paints.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TAboutArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, frame_);
}

void TAboutArea::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

// ---- the window -------------------------------------------------------------------

std::string RecipientAddress(const std::string& recipient) {
  // Takes what lies between the first '<' and the last '>': "Name<box>" has them at 4 and 8, so
  // three characters from 5 on give "box". A '>' before the '<' counts as no brackets.
  const std::size_t open = recipient.find('<');
  const std::size_t close = recipient.rfind('>');
  if (open == std::string::npos || close == std::string::npos || close < open) return recipient;
  return recipient.substr(open + 1, close - open - 1);
}

std::string VersionText(const std::string& version) { return Tr("Banvero Version") + " " + version; }

QString CompiledAtText() { return QString::fromStdString(Tr("Compiled at") + " ") + BuildTimeText(); }

// A seed of 0 asks for a random one; any other value goes to the animation as it is. The timers
// are only created here and start when the window is shown.
TAboutBox::TAboutBox(const std::string& supportRecipient, const std::string& version, QWidget* parent,
                     std::uint32_t seed)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint),
      animation_(std::make_unique<TAboutAnimation>(seed != 0 ? seed : std::random_device{}())),
      mailAddress_(SupportMailAddress(supportRecipient, version)) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QString::fromStdString(Tr("About Program...")));
  setFixedSize(kClientWidth, kClientHeight);

  // The black background with the picture, and the frame that starts as its copy.
  background_ = QImage(kAboutAreaWidth, kAboutAreaHeight, QImage::Format_RGB32);
  background_.fill(Qt::black);
  {
    QPainter painter(&background_);
    const TSpriteRect& picture = animation_->Picture();
    painter.drawImage(picture.left, picture.top, AboutPicture());
  }
  frame_ = background_.copy();
  // One bitmap per ball in the animation's order, because Step pairs the two lists by index.
  for (const TSpriteMotion& ball : animation_->Sprites()) sprites_.emplace_back(ball.colour);

  area_ = new TAboutArea(frame_, this);
  area_->move(0, 0);
  area_->setAccessibleName(QString::fromStdString(Tr("Animation")));
  area_->setToolTip(QString::fromStdString(Tr("Double-Click Here to Change Draw Mode. ;)")));
  connect(area_, &TAboutArea::DoubleClicked, this, [this] { animation_->ToggleDrawMode(); });

  // Both parts are escaped because translations and the recipient land in rich text. The
  // two-argument arg() fills %1 and %2 in one pass, so a "%2" inside the label is not taken for a
  // marker. The "#" target is not opened: the linkActivated handlers choose the address.
  auto makeLink = [this](const char* label, const QString& shown, const char* hint) {
    auto* link = new QLabel(this);
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("%1<a href=\"#\">%2</a>")
                      .arg(QString::fromStdString(Tr(label)).toHtmlEscaped(), shown.toHtmlEscaped()));
    link->setToolTip(QString::fromStdString(Tr(hint)));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setFont(LabelFont(link->font()));
    return link;
  };
  web_ = makeLink("Web: ", QString::fromLatin1(kMakerWebHost), "Visit Ostra-Veld web page");
  web_->setObjectName(QStringLiteral("WebLink"));
  connect(web_, &QLabel::linkActivated, this,
          [] { OpenExternalUrl(QUrl(QString::fromLatin1(kMakerWebAddress))); });
  mail_ = makeLink("E-Mail: ", QString::fromStdString(RecipientAddress(supportRecipient)),
                   "Contact with Banvero developpers");
  mail_->setObjectName(QStringLiteral("MailLink"));
  connect(mail_, &QLabel::linkActivated, this,
          [this] { OpenExternalUrl(QUrl(QString::fromStdString(mailAddress_), QUrl::TolerantMode)); });

  version_ = new QLabel(QString::fromStdString(VersionText(version)), this);
  version_->setObjectName(QStringLiteral("VersionLabel"));
  version_->setToolTip(CompiledAtText());
  version_->setAlignment(Qt::AlignCenter);
  version_->setFont(LabelFont(version_->font()));
  QPalette red = version_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  version_->setPalette(red);

  ok_ = new QPushButton(QString::fromStdString(Tr("OK")), this);
  ok_->setObjectName(QStringLiteral("OkButton"));
  ok_->setDefault(true);
  // The button starts at x 200 and is centred vertically in the strip under the animation. The
  // labels get 192 pixels from x 4 on, ending 4 pixels before it.
  ok_->setGeometry(kClientWidth - 74 - 8, kAboutAreaHeight + (kClientHeight - kAboutAreaHeight - 26) / 2, 74, 26);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  const int columnWidth = ok_->x() - 8;
  const int lineHeight = (kClientHeight - kAboutAreaHeight - 2) / 3;
  web_->setGeometry(4, kAboutAreaHeight + 1, columnWidth, lineHeight);
  mail_->setGeometry(4, kAboutAreaHeight + 1 + lineHeight, columnWidth, lineHeight);
  version_->setGeometry(4, kAboutAreaHeight + 1 + 2 * lineHeight, columnWidth, lineHeight);

  timer_ = new QTimer(this);
  timer_->setInterval(kStepTimerMs);
  connect(timer_, &QTimer::timeout, this, &TAboutBox::Step);
  idle_ = new QTimer(this);
  idle_->setInterval(kIdleStepMs);
  connect(idle_, &QTimer::timeout, this, &TAboutBox::Step);
}

TAboutBox::~TAboutBox() { Stop(); }

bool TAboutBox::Running() const { return timer_->isActive(); }

void TAboutBox::Step() {
  animation_->Step();
  // With DrawMode() true the clean background replaces the frame and wipes the last balls;
  // otherwise they stay and the balls leave trails. This must come before a painter is opened on
  // frame_.
  if (animation_->DrawMode()) frame_ = background_.copy();
  QPainter painter(&frame_);
  const auto& balls = animation_->Sprites();
  for (std::size_t i = 0; i < balls.size(); ++i) painter.drawImage(balls[i].x, balls[i].y, sprites_[i].Bitmap());
  painter.end();
  area_->update();
}

void TAboutBox::showEvent(QShowEvent* event) {
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    move(available.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(event);
  timer_->start();
  idle_->start();
}

void TAboutBox::hideEvent(QHideEvent* event) {
  Stop();
  QDialog::hideEvent(event);
}

// Stopping a stopped timer does nothing, so hiding the window and then destroying it may both come
// here.
void TAboutBox::Stop() {
  if (timer_ != nullptr) timer_->stop();
  if (idle_ != nullptr) idle_->stop();
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
  // Escape closes with OK, as the button does.
  if (event->key() == Qt::Key_Escape) {
    // QDialog itself would reject on Escape; accept() gives the caller the same result as the
    // button.
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace banvero
