/*
 * Exposes a status bar as an accessible widget whose children are its panels in order, followed by
 * one announcement. The child objects are made on first request and held by their registered ids,
 * which the bar's interface deletes when it goes. Panels and announcement read their text from the
 * bar at each query, partly from dynamic properties, so no text is copied into them. Announce()
 * stores its text on the bar and then raises events, on which a reader can ask the announcement
 * child for its name.
 */
#include "editor/AccessibleStatusBar.h"

#include <QWindow>
#include <iterator>

#include "core/Translation.h"
#include "editor/sStatusBar.h"

namespace banvero {

QString StatusPanelName(int panel) {
  // The position in the array is the panel number: 2 gives "Port", while 5 gives an empty name. Tr
  // is applied at each call, since a static array of translated words would keep the language of
  // the first call.
  static const char* const names[] = {N_("Activity"), N_("Clock"), N_("Port"), N_("Progress"), N_("Status")};
  if (panel < 0 || panel >= static_cast<int>(std::size(names))) return {};
  return QString::fromStdString(Tr(names[panel]));
}

// ---- the bar ------------------------------------------------------------------------

TAccessibleStatusBar::TAccessibleStatusBar(TsStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}

TAccessibleStatusBar::~TAccessibleStatusBar() {
  // The children have no QObject, so Qt can't drop them along with one; their ids must be deleted
  // here or they would outlive the bar's interface.
  for (const QAccessible::Id id : panels_) QAccessible::deleteAccessibleInterface(id);
  if (announcement_ != 0) QAccessible::deleteAccessibleInterface(announcement_);
}

TsStatusBar* TAccessibleStatusBar::Bar() const { return static_cast<TsStatusBar*>(widget()); }

// The extra child is the announcement, counted even before its object exists: with five panels the
// valid indexes are 0 to 5, and 5 is the announcement.
int TAccessibleStatusBar::childCount() const { return Bar()->PanelCount() + 1; }

QAccessibleInterface* TAccessibleStatusBar::Announcement() const {
  if (announcement_ == 0) announcement_ = QAccessible::registerAccessibleInterface(new TAccessibleAnnouncement(Bar()));
  return QAccessible::accessibleInterface(announcement_);
}

QAccessibleInterface* TAccessibleStatusBar::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  if (index == Bar()->PanelCount()) return Announcement();
  // Ids are added strictly in order, so that position i in panels_ stays panel i. Asking for panel
  // 3 first therefore also creates 0, 1 and 2.
  while (static_cast<int>(panels_.size()) <= index) {
    auto* panel = new TAccessibleStatusPanel(Bar(), static_cast<int>(panels_.size()));
    panels_.push_back(QAccessible::registerAccessibleInterface(panel));
  }
  return QAccessible::accessibleInterface(panels_[static_cast<std::size_t>(index)]);
}

// Finds a child by comparing pointers with those already registered, so it creates nothing. The
// announcement's index is the present panel count, the same rule child() follows.
int TAccessibleStatusBar::indexOfChild(const QAccessibleInterface* child) const {
  if (child != nullptr && announcement_ != 0 && QAccessible::accessibleInterface(announcement_) == child)
    return Bar()->PanelCount();
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    if (QAccessible::accessibleInterface(panels_[i]) == child) return static_cast<int>(i);
  }
  return -1;
}

// ---- one panel --------------------------------------------------------------------

TAccessibleStatusPanel::TAccessibleStatusPanel(TsStatusBar* bar, int panel) : bar_(bar), panel_(panel) {}

// bar_ is a QPointer and turns null when the bar is destroyed, so a panel object that is still
// held then reports itself invalid instead of using a dead bar.
bool TAccessibleStatusPanel::isValid() const { return bar_ != nullptr && bar_->HasPanel(panel_); }

QWindow* TAccessibleStatusPanel::window() const { return bar_ != nullptr ? bar_->window()->windowHandle() : nullptr; }

QAccessibleInterface* TAccessibleStatusPanel::parent() const { return QAccessible::queryAccessibleInterface(bar_); }

QString TAccessibleStatusPanel::text(QAccessible::Text type) const {
  if (!isValid()) return {};
  if (type == QAccessible::Name) return StatusPanelName(panel_);
  if (type != QAccessible::Value && type != QAccessible::Description) return {};
  const TsStatusBar::Panel& panel = bar_->PanelAt(panel_);
  // What an owner-drawn panel shows is not in its text field, so the property is tried first,
  // "accessibleText3" for panel 3. A property set to an empty string still counts as set; the
  // field is used only when there is no property.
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

// ---- the announcement ---------------------------------------------------------------

namespace {
// Announce() writes this property and TAccessibleAnnouncement::text() reads it, so both must share
// the one name.
const char* const kAnnouncementProperty = "accessibleAnnouncement";
}

TAccessibleAnnouncement::TAccessibleAnnouncement(TsStatusBar* bar) : bar_(bar) {}

bool TAccessibleAnnouncement::isValid() const { return bar_ != nullptr; }

QWindow* TAccessibleAnnouncement::window() const { return bar_ != nullptr ? bar_->window()->windowHandle() : nullptr; }

QAccessibleInterface* TAccessibleAnnouncement::parent() const { return QAccessible::queryAccessibleInterface(bar_); }

QString TAccessibleAnnouncement::text(QAccessible::Text type) const {
  if (!isValid() || (type != QAccessible::Name && type != QAccessible::Value)) return {};
  // A property that was never set gives an empty string, and state() then reports the announcement
  // as invisible.
  return bar_->property(kAnnouncementProperty).toString();
}

// It stands over the status panel, where the same text is painted.
QRect TAccessibleAnnouncement::rect() const {
  if (!isValid() || bar_->PanelCount() == 0) return {};
  const QRect local = bar_->PanelRect(bar_->PanelCount() - 1);
  return QRect(bar_->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State TAccessibleAnnouncement::state() const {
  QAccessible::State state;
  state.invalid = !isValid();
  state.readOnly = true;
  state.invisible = !isValid() || text(QAccessible::Name).isEmpty();
  return state;
}

void Announce(TsStatusBar* bar, const QString& text) {
  if (bar == nullptr || text.isEmpty()) return;
  // The text is stored before the test for a listening tool and before any event: a reader may ask
  // for the name while it handles the event, and one started later can still find the latest text.
  bar->setProperty(kAnnouncementProperty, text);
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
  // The index just past the last panel is the announcement, and child() creates it if this is the
  // first use.
  QAccessibleInterface* announcement = iface != nullptr ? iface->child(bar->PanelCount()) : nullptr;
  if (announcement == nullptr) return;
  // Both events are sent even when the text equals the previous one, so a repeated outcome is
  // raised again.
  QAccessibleEvent renamed(announcement, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
  QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QAccessibleAnnouncementEvent spoken(bar, text);
  spoken.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
  QAccessible::updateAccessibility(&spoken);
#endif
}

}  // namespace banvero
