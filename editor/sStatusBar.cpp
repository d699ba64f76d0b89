/*
 * Lays out, paints and answers tool tips for a row of panels. Panel positions are not stored:
 * painting, hit testing and partial repaints all derive them from the widths through PanelRect, so
 * they stay in agreement. Setters ignore an index that has no panel, and text or width that has
 * not changed causes no repaint.
 */
#include "editor/sStatusBar.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

namespace banvero {

TsStatusBar::TsStatusBar(int panelCount, QWidget* parent) : QWidget(parent), panels_(static_cast<std::size_t>(panelCount)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TsStatusBar::SetPanelWidth(int index, int width) {
  if (!HasPanel(index) || panels_[static_cast<std::size_t>(index)].width == width) return;
  panels_[static_cast<std::size_t>(index)].width = width;
  // The whole bar is repainted because a new width also shifts every panel to the right of this
  // one.
  update();
}

void TsStatusBar::SetPanelText(int index, const QString& text) {
  if (!HasPanel(index) || panels_[static_cast<std::size_t>(index)].text == text) return;
  panels_[static_cast<std::size_t>(index)].text = text;
  update(PanelRect(index));
}

void TsStatusBar::SetPanelOwnerDraw(int index, bool ownerDraw) {
  if (!HasPanel(index)) return;
  panels_[static_cast<std::size_t>(index)].ownerDraw = ownerDraw;
  update(PanelRect(index));
}

// Panels are separated by two pixels, so with widths 50 and 50 the third starts at 52 + 52 = 104.
// The last panel ignores its stored width and shrinks to zero, not below, when the bar is too
// narrow.
QRect TsStatusBar::PanelRect(int index) const {
  if (!HasPanel(index)) return {};
  int left = 0;
  for (int i = 0; i < index; ++i) left += panels_[static_cast<std::size_t>(i)].width + 2;
  const int width = index == PanelCount() - 1 ? std::max(0, this->width() - left)
                                               : panels_[static_cast<std::size_t>(index)].width;
  return QRect(left, 0, width, height());
}

int TsStatusBar::PanelAt(const QPoint& position) const {
  for (int i = 0; i < PanelCount(); ++i)
    if (PanelRect(i).contains(position)) return i;
  // A point in the two-pixel gap between panels also ends here.
  return -1;
}

QString TsStatusBar::ToolTipAt(const QPoint& position) const {
  const int index = PanelAt(position);
  return HasPanel(index) ? panels_[static_cast<std::size_t>(index)].text : QString();
}

bool TsStatusBar::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QString text = ToolTipAt(help->pos());
  if (text.isEmpty()) {
    // Moving onto a panel without text removes the tip left over from the previous one.
    QToolTip::hideText();
    event->ignore();
  } else {
    // Kept while the pointer stays on the panel it belongs to.
    QToolTip::showText(help->globalPos(), text, this, PanelRect(PanelAt(help->pos())));
  }
  return true;
}

QSize TsStatusBar::sizeHint() const { return QSize(400, fontMetrics().height() + 8); }

void TsStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  for (int i = 0; i < PanelCount(); ++i) {
    const QRect r = PanelRect(i);
    if (r.width() <= 0) continue;
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(r.adjusted(0, 1, -1, -1));
    const Panel& panel = panels_[static_cast<std::size_t>(i)];
    if (panel.ownerDraw) {
      if (OnDrawPanel) {
        // The handler may change pen, font or clipping; restoring the painter keeps that from
        // leaking into the panels painted after it.
        painter.save();
        OnDrawPanel(painter, i, r);
        painter.restore();
      }
      // Without a handler an owner-drawn panel shows just its frame; its text is not painted in
      // either case.
      continue;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, panel.text);
  }
}

}  // namespace banvero
