#pragma once
// TsProgressStatusBar: draws a progress bar into one panel of a status bar.
// It has no window of its own; once loaded it takes over the bar's panel
// drawing for its panel and passes every other panel on to the handler the
// bar had before.
#include <QObject>

#include "about/ProgressRange.h"

#include "editor/sStatusBar.h"

namespace banvero {

class TsProgressStatusBar : public QObject {
  Q_OBJECT
 public:
  explicit TsProgressStatusBar(QObject* owner = nullptr);

  TsStatusBar* StatusBar() const { return statusBar_; }
  void SetStatusBar(TsStatusBar* bar) { statusBar_ = bar; }
  int Panel() const { return panel_; }
  void SetPanel(int panel) { panel_ = panel; }

  int Progress() const { return range_.Progress(); }
  void SetProgress(int value);
  bool ShowPercent() const { return range_.ShowPercent(); }
  void SetShowPercent(bool show);
  int Min() const { return range_.Min(); }
  void SetMin(int value);
  int Max() const { return range_.Max(); }
  void SetMax(int value);

  // After the properties are set: hook into the bar's panel drawing.
  void Loaded();

  // The drawing of one panel (public so the bar's handler chain can be checked).
  void DrawPanel(QPainter& painter, int panel, const QRect& rect);
  // Width of the filled part for a panel of the given width.
  int FilledWidth(int panelWidth) const;

 private:
  void Repaint();

  TsStatusBar* statusBar_ = nullptr;
  int panel_ = 0;
  TProgressRange range_;
  TsStatusBar::DrawPanelHandler previous_;
};

}  // namespace banvero
