/*
 * Draws a dot matrix as LEDs from pixmaps prepared ahead of painting. A new frame size or a widget
 * resize rebuilds the pixmaps and the pitch they are cut for, while a changed frame of the same
 * size only asks for a repaint. Painting copies the ready unlit board into the middle and lays a
 * sprite over each lit dot, so pitch_, unlitBoard_ and dots_ have to change together.
 */
#include "editor/BoardLeds.h"

#include <QPainter>
#include <algorithm>

#include "core/render/FrameExport.h"

namespace banvero {

namespace {

constexpr int kPreferredPitch = 6;
constexpr int kMinimumPitch = 2;
constexpr int kMaximumPitch = 10;

QColor PaletteColour(std::uint8_t pixel) {
  const render::TRgb rgb = render::LedPalette()[pixel];
  return QColor(rgb.r, rgb.g, rgb.b);
}

// The square is filled with the board colour, so an opaque sprite hides the unlit dot under it. At
// pitch 6 the circle is 5.04 pixels across, inset by 0.48.
QPixmap DotSprite(int pitch, const QColor& colour) {
  QPixmap sprite(pitch, pitch);
  sprite.fill(PaletteColour(render::kPixelBoard));
  QPainter painter(&sprite);
  painter.setRenderHint(QPainter::Antialiasing, pitch >= 3);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  const double diameter = pitch * 0.84;
  const double inset = (pitch - diameter) / 2;
  painter.drawEllipse(QRectF(inset, inset, diameter, diameter));
  return sprite;
}

}  // namespace

TBoardLeds::TBoardLeds(QWidget* parent) : QWidget(parent) {
  // Qt does not clear the background under this attribute, so paintEvent has to fill the whole
  // widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TBoardLeds::SetFrame(const render::TDotMatrix& frame) {
  if (frame == frame_) return;
  const bool resized = frame.Width() != frame_.Width() || frame.Height() != frame_.Height();
  frame_ = frame;
  if (resized) {
    updateGeometry();
    // The widget may keep its size, and then no resizeEvent comes to do this.
    RebuildSprites();
  }
  update();
}

int TBoardLeds::LitDots() const {
  return static_cast<int>(std::count_if(frame_.Dots().begin(), frame_.Dots().end(),
                                        [](std::uint8_t dot) { return dot != render::kDotOff; }));
}

QSize TBoardLeds::sizeHint() const {
  return {std::max(1, frame_.Width()) * kPreferredPitch, std::max(1, frame_.Height()) * kPreferredPitch};
}

QSize TBoardLeds::minimumSizeHint() const {
  return {std::max(1, frame_.Width()) * kMinimumPitch, std::max(1, frame_.Height()) * kPreferredPitch};
}

void TBoardLeds::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RebuildSprites();
}

// A 700 by 96 widget showing 128 by 16 dots gets min(5, 6) = 5. The lower limit of 1 keeps the
// pixmaps from being empty in a tiny widget; pitch_ 0 marks a frame without dots.
void TBoardLeds::RebuildSprites() {
  if (frame_.Width() == 0 || frame_.Height() == 0) {
    pitch_ = 0;
    return;
  }
  // Whole-pixel dots as large as fit, so every sprite lands on the same grid.
  pitch_ = std::clamp(std::min(width() / frame_.Width(), height() / frame_.Height()), 1, kMaximumPitch);
  for (std::uint8_t dot : {render::kDotRed, render::kDotGreen, render::kDotYellow})
    dots_[dot] = DotSprite(pitch_, PaletteColour(render::PixelOf(dot)));
  const QPixmap unlit = DotSprite(pitch_, PaletteColour(render::kPixelUnlit));
  unlitBoard_ = QPixmap(frame_.Width() * pitch_, frame_.Height() * pitch_);
  QPainter painter(&unlitBoard_);
  for (int y = 0; y < frame_.Height(); ++y) {
    for (int x = 0; x < frame_.Width(); ++x) painter.drawPixmap(x * pitch_, y * pitch_, unlit);
  }
}

void TBoardLeds::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), PaletteColour(render::kPixelBoard));
  if (pitch_ == 0) return;
  const int left = (width() - unlitBoard_.width()) / 2;
  const int top = (height() - unlitBoard_.height()) / 2;
  painter.drawPixmap(left, top, unlitBoard_);
  for (int y = 0; y < frame_.Height(); ++y) {
    for (int x = 0; x < frame_.Width(); ++x) {
      const std::uint8_t dot = frame_.At(x, y);
      if (dot != render::kDotOff && dot < dots_.size()) painter.drawPixmap(left + x * pitch_, top + y * pitch_, dots_[dot]);
    }
  }
}

}  // namespace banvero
