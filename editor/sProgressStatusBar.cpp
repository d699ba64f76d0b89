/*
 * Draws a progress bar inside one panel of a status bar by hooking into that bar's draw handler.
 * Changes to value or range ask the bar to repaint, and its painting calls back into DrawPanel,
 * which hands other panels to the handler installed earlier. The bar must be set before Loaded
 * runs, or nothing is hooked.
 */
#include "editor/sProgressStatusBar.h"

#include <QPainter>
#include <algorithm>

namespace banvero {

TsProgressStatusBar::TsProgressStatusBar(QObject* owner) : QObject(owner) {}

void TsProgressStatusBar::Repaint() {
  if (statusBar_) statusBar_->update();
}

void TsProgressStatusBar::SetProgress(int value) {
  if (value == progress_) return;
  progress_ = std::clamp(value, min_, max_);
  Repaint();
}

void TsProgressStatusBar::SetShowPercent(bool show) {
  if (show == showPercent_) return;
  showPercent_ = show;
  Repaint();
}

void TsProgressStatusBar::SetMin(int value) {
  if (value == min_) return;
  // Staying at least one below the maximum keeps the divisor in FilledWidth from becoming zero.
  min_ = std::min(value, max_ - 1);
  const int kept = progress_;
  progress_ = min_ - 1;  // forces the setter to store the value brought into range
  SetProgress(kept);
}

void TsProgressStatusBar::SetMax(int value) {
  if (value == max_) return;
  max_ = std::max(value, min_ + 1);
  const int kept = progress_;
  progress_ = max_ + 1;
  SetProgress(kept);
}

void TsProgressStatusBar::Loaded() {
  if (!statusBar_) return;
  // Run this once per bar: a second run would save this object's own handler as the previous one,
  // and drawing another panel would then recurse without end.
  previous_ = statusBar_->OnDrawPanel;
  statusBar_->OnDrawPanel = [this](QPainter& painter, int panel, const QRect& rect) { DrawPanel(painter, panel, rect); };
  if (statusBar_->HasPanel(panel_)) statusBar_->SetPanelOwnerDraw(panel_, true);
}

// The division rounds down: a panel 103 wide at 50 in the range 0 to 100 gives 100 * 50 / 100 = 50
// pixels.
int TsProgressStatusBar::FilledWidth(int panelWidth) const {
  return (panelWidth - 3) * (progress_ - min_) / (max_ - min_);
}

void TsProgressStatusBar::DrawPanel(QPainter& painter, int panel, const QRect& rect) {
  if (!statusBar_) return;
  if (panel != panel_) {
    if (previous_) previous_(painter, panel, rect);
    return;
  }
  if (!statusBar_->HasPanel(panel_)) return;
  const int left = rect.left();
  const int right = rect.left() + rect.width();
  const int top = rect.top();
  const int bottom = rect.top() + rect.height();
  const int w = FilledWidth(right - left);
  const QPalette& palette = statusBar_->palette();
  if (w > 0) painter.fillRect(QRect(left + 1, top + 1, w, bottom - 2 - (top + 1)), palette.color(QPalette::Highlight));
  if (showPercent_) {
    painter.setPen(palette.color(QPalette::HighlightedText));
    painter.drawText(rect, Qt::AlignCenter, QString::number(progress_) + QStringLiteral(" %"));
  }
}

}  // namespace banvero
