#pragma once
// The status bar's panels for a screen reader: the bar paints them by hand,
// so each panel is exposed here as a text with its name (clock, port,
// status...) and what it shows. An owner-drawn panel's text is the bar's
// property "accessibleText<panel>", set by whoever paints it.
//
// After the panels comes one more child: the latest announcement, a
// notification whose name is the text that was announced (the outcome of a
// transfer with its reason), which a reader speaks when it shows.
#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

#include "editor/AccessibleLeaf.h"

namespace banvero {

class TsStatusBar;

class TAccessibleStatusBar : public QAccessibleWidget {
 public:
  explicit TAccessibleStatusBar(TsStatusBar* bar);
  ~TAccessibleStatusBar() override;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;

 private:
  TsStatusBar* Bar() const;
  QAccessibleInterface* Announcement() const;
  mutable std::vector<QAccessible::Id> panels_;
  mutable QAccessible::Id announcement_ = 0;
};

class TAccessibleStatusPanel : public TAccessibleLeaf {
 public:
  TAccessibleStatusPanel(TsStatusBar* bar, int panel);

  int Panel() const { return panel_; }
  bool isValid() const override;
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text type) const override;
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override;

 private:
  QPointer<TsStatusBar> bar_;
  int panel_;
};

// The latest announcement of a status bar.
class TAccessibleAnnouncement : public TAccessibleLeaf {
 public:
  explicit TAccessibleAnnouncement(TsStatusBar* bar);

  bool isValid() const override;
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text type) const override;
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override;

 private:
  QPointer<TsStatusBar> bar_;
};

// The names of the main window's panels, in the interface language.
QString StatusPanelName(int panel);

// Has a screen reader speak `text` now, whatever has the focus: the text
// becomes the bar's announcement, which shows and changes its name (and on
// a Qt that has them, an announcement event carries it too).
void Announce(TsStatusBar* bar, const QString& text);

}  // namespace banvero
