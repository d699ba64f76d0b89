#pragma once
// The status bar's panels for a screen reader: the bar paints them by hand,
// so each panel is exposed here as a text with its name (clock, port,
// status...) and what it shows. An owner-drawn panel's text is the bar's
// property "accessibleText<panel>", set by whoever paints it.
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
  mutable std::vector<QAccessible::Id> panels_;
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

// The names of the main window's panels, in the interface language.
QString StatusPanelName(int panel);

}  // namespace banvero
