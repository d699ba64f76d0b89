/*
 * Paints a dot matrix as a grid of round LEDs scaled to the widget. SetFrame keeps a copy of the
 * frame and schedules a repaint, and paintEvent draws from that copy alone. The size hints follow
 * the frame's proportions, so layouts are told when its dimensions change.
 */
#include "BoardView.h"

#include <QPainter>

#include "core/render/FrameExport.h"

namespace banvero::preview {

namespace {

constexpr int kPreferredDotPixels = 6;

QColor PaletteColour(std::uint8_t pixel) {
  const render::TRgb rgb = render::LedPalette()[pixel];
  return QColor(rgb.r, rgb.g, rgb.b);
}

}  // namespace

TBoardView::TBoardView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Qt skips erasing the background, so paintEvent must cover the whole rectangle itself, even for
  // an empty frame.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBoardView::SetFrame(const render::TDotMatrix& frame) {
  // An unchanged frame costs no repaint, which matters because the preview window calls this on
  // every timer tick.
  if (frame == frame_) return;
  const bool resized = frame.Width() != frame_.Width() || frame.Height() != frame_.Height();
  frame_ = frame;
  if (resized) updateGeometry();
  update();
}

QSize TBoardView::sizeHint() const {
  return {std::max(1, frame_.Width()) * kPreferredDotPixels, std::max(1, frame_.Height()) * kPreferredDotPixels};
}

int TBoardView::heightForWidth(int width) const {
  // Multiplies before dividing to keep integer precision: a 96 by 16 frame at width 480 gives 480
  // * 16 / 96 = 80.
  return frame_.Width() > 0 ? width * frame_.Height() / frame_.Width() : 0;
}

void TBoardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), PaletteColour(render::kPixelBoard));
  if (frame_.Width() == 0 || frame_.Height() == 0) return;
  // Square dots as large as fit, the board centred in the widget.
  const double pitch = std::min(static_cast<double>(width()) / frame_.Width(),
                                static_cast<double>(height()) / frame_.Height());
  // For 96 by 16 dots in a 600 by 120 widget the pitch is min(6.25, 7.5) = 6.25, so left is 0, top
  // is 10 and each dot is 5.25 wide.
  const double left = (width() - pitch * frame_.Width()) / 2;
  const double top = (height() - pitch * frame_.Height()) / 2;
  const double diameter = pitch * 0.84;
  painter.setRenderHint(QPainter::Antialiasing, pitch >= 3);
  painter.setPen(Qt::NoPen);
  for (int y = 0; y < frame_.Height(); ++y) {
    for (int x = 0; x < frame_.Width(); ++x) {
      painter.setBrush(PaletteColour(render::PixelOf(frame_.At(x, y))));
      painter.drawEllipse(QRectF(left + x * pitch + (pitch - diameter) / 2, top + y * pitch + (pitch - diameter) / 2,
                                 diameter, diameter));
    }
  }
}

}  // namespace banvero::preview
