/*
 * Draws a progress bar into one panel of a status bar. The setters pass values to the range and
 * repaint only if it reports a change; Loaded hooks into the panel drawing, which then ends in
 * DrawPanel.
 */
#include "about/sProgressStatusBar.h"

#include <QPainter>

namespace banvero {

TsProgressStatusBar::TsProgressStatusBar(QObject* owner) : QObject(owner) {}

void TsProgressStatusBar::Repaint() {
  if (statusBar_) statusBar_->update();
}

void TsProgressStatusBar::SetProgress(int value) {
  if (range_.SetProgress(value)) Repaint();
}

void TsProgressStatusBar::SetShowPercent(bool show) {
  if (range_.SetShowPercent(show)) Repaint();
}

void TsProgressStatusBar::SetMin(int value) {
  if (range_.SetMin(value)) Repaint();
}

void TsProgressStatusBar::SetMax(int value) {
  if (range_.SetMax(value)) Repaint();
}

void TsProgressStatusBar::Loaded() {
  if (!statusBar_) return;
  // Call this once per status bar, after it is set: a second call would save our own handler as
  // previous_, and drawing another panel would recurse without end.
  previous_ = statusBar_->OnDrawPanel;
  statusBar_->OnDrawPanel = [this](QPainter& painter, int panel, const QRect& rect) { DrawPanel(painter, panel, rect); };
  if (statusBar_->HasPanel(panel_)) statusBar_->SetPanelOwnerDraw(panel_, true);
}

int TsProgressStatusBar::FilledWidth(int panelWidth) const { return range_.FilledWidth(0, panelWidth); }

void TsProgressStatusBar::DrawPanel(QPainter& painter, int panel, const QRect& rect) {
  if (!statusBar_) return;
  if (panel != panel_) {
    // Other panels go to the handler that was installed before ours.
    if (previous_) previous_(painter, panel, rect);
    return;
  }
  if (!statusBar_->HasPanel(panel_)) return;
  const int left = rect.left();
  // One past the last column, unlike QRect::right(). In a panel 103 wide a full bar covers 100
  // columns from left + 1 on.
  const int right = rect.left() + rect.width();
  const int top = rect.top();
  const int bottom = rect.top() + rect.height();
  const int w = FilledWidth(right - left);
  const QPalette& palette = statusBar_->palette();
  if (w > 0) painter.fillRect(QRect(left + 1, top + 1, w, bottom - 2 - (top + 1)), palette.color(QPalette::Highlight));
  if (range_.ShowPercent()) {
    painter.setPen(palette.color(QPalette::HighlightedText));
    painter.drawText(rect, Qt::AlignCenter, QString::fromStdString(range_.PercentText()));
  }
}

}  // namespace banvero
