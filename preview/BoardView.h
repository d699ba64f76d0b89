#pragma once
// The board drawn as round LEDs: unlit ones dark, lit ones red, green or yellow.
#include <QWidget>

#include "core/render/DotMatrix.h"

namespace banvero::preview {

class TBoardView : public QWidget {
  Q_OBJECT
 public:
  explicit TBoardView(QWidget* parent = nullptr);

  void SetFrame(const render::TDotMatrix& frame);
  const render::TDotMatrix& Frame() const { return frame_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  render::TDotMatrix frame_;
};

}  // namespace banvero::preview
