#pragma once
// A board drawn as round LEDs: unlit ones dark, lit ones red, green or
// yellow. The unlit board is drawn once per size and kept, so a new frame
// costs only its lit dots.
#include <QPixmap>
#include <QWidget>
#include <array>

#include "core/render/DotMatrix.h"

namespace banvero {

class TBoardLeds : public QWidget {
  Q_OBJECT
 public:
  explicit TBoardLeds(QWidget* parent = nullptr);

  void SetFrame(const render::TDotMatrix& frame);
  const render::TDotMatrix& Frame() const { return frame_; }
  // Lit dots of the frame shown.
  int LitDots() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RebuildSprites();

  render::TDotMatrix frame_;
  int pitch_ = 0;
  QPixmap unlitBoard_;
  std::array<QPixmap, 4> dots_;  // by dot value; [0] unused
};

}  // namespace banvero
