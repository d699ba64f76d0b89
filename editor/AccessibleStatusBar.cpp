#include "editor/AccessibleStatusBar.h"

#include <QWindow>
#include <iterator>

#include "core/Translation.h"
#include "editor/sStatusBar.h"

namespace banvero {

QString StatusPanelName(int panel) {
  static const char* const names[] = {N_("Activity"), N_("Clock"), N_("Port"), N_("Progress"), N_("Status")};
  if (panel < 0 || panel >= static_cast<int>(std::size(names))) return {};
  return QString::fromStdString(Tr(names[panel]));
}

// ---- the bar ------------------------------------------------------------------------

TAccessibleStatusBar::TAccessibleStatusBar(TsStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}

TAccessibleStatusBar::~TAccessibleStatusBar() {
  for (const QAccessible::Id id : panels_) QAccessible::deleteAccessibleInterface(id);
}

TsStatusBar* TAccessibleStatusBar::Bar() const { return static_cast<TsStatusBar*>(widget()); }

int TAccessibleStatusBar::childCount() const { return Bar()->PanelCount(); }

QAccessibleInterface* TAccessibleStatusBar::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  while (static_cast<int>(panels_.size()) <= index) {
    auto* panel = new TAccessibleStatusPanel(Bar(), static_cast<int>(panels_.size()));
    panels_.push_back(QAccessible::registerAccessibleInterface(panel));
  }
  return QAccessible::accessibleInterface(panels_[static_cast<std::size_t>(index)]);
}

int TAccessibleStatusBar::indexOfChild(const QAccessibleInterface* child) const {
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    if (QAccessible::accessibleInterface(panels_[i]) == child) return static_cast<int>(i);
  }
  return -1;
}

// ---- one panel --------------------------------------------------------------------

TAccessibleStatusPanel::TAccessibleStatusPanel(TsStatusBar* bar, int panel) : bar_(bar), panel_(panel) {}

bool TAccessibleStatusPanel::isValid() const { return bar_ != nullptr && bar_->HasPanel(panel_); }

QWindow* TAccessibleStatusPanel::window() const { return bar_ != nullptr ? bar_->window()->windowHandle() : nullptr; }

QAccessibleInterface* TAccessibleStatusPanel::parent() const { return QAccessible::queryAccessibleInterface(bar_); }

QString TAccessibleStatusPanel::text(QAccessible::Text type) const {
  if (!isValid()) return {};
  if (type == QAccessible::Name) return StatusPanelName(panel_);
  if (type != QAccessible::Value && type != QAccessible::Description) return {};
  const TsStatusBar::Panel& panel = bar_->PanelAt(panel_);
  if (panel.ownerDraw) {
    const QVariant painted = bar_->property(QByteArray("accessibleText") + QByteArray::number(panel_));
    if (painted.isValid()) return painted.toString();
  }
  return panel.text;
}

QRect TAccessibleStatusPanel::rect() const {
  if (!isValid()) return {};
  const QRect local = bar_->PanelRect(panel_);
  return QRect(bar_->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State TAccessibleStatusPanel::state() const {
  QAccessible::State state;
  state.invalid = !isValid();
  state.readOnly = true;
  return state;
}

}  // namespace banvero
