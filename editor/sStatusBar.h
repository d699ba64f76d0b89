#pragma once
// A status bar of fixed panels, each a width and a text, the last taking the
// rest of the row. A panel may be owner-drawn: then the bar paints its frame
// and hands the panel's rectangle to the draw handler (the progress bar and
// the status message hook in there).
#include <QWidget>
#include <functional>
#include <vector>

namespace banvero {

class TsStatusBar : public QWidget {
  Q_OBJECT
 public:
  struct Panel {
    int width = 50;
    QString text;
    bool ownerDraw = false;
  };
  using DrawPanelHandler = std::function<void(QPainter& painter, int panel, const QRect& rect)>;

  explicit TsStatusBar(int panelCount, QWidget* parent = nullptr);

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  bool HasPanel(int index) const { return index >= 0 && index < PanelCount(); }
  const Panel& PanelAt(int index) const { return panels_.at(static_cast<std::size_t>(index)); }
  void SetPanelWidth(int index, int width);
  void SetPanelText(int index, const QString& text);
  void SetPanelOwnerDraw(int index, bool ownerDraw);
  // Rectangle of a panel in the bar's coordinates (the last one takes the rest).
  QRect PanelRect(int index) const;
  // The whole text of the panel at `position`, shown on hovering since a
  // narrow window cuts it; empty where no panel holds text.
  QString ToolTipAt(const QPoint& position) const;
  // Index of the panel at `position`, -1 if none.
  int PanelAt(const QPoint& position) const;

  DrawPanelHandler OnDrawPanel;

  QSize sizeHint() const override;

 signals:
  // A row drag of a grid hovers over the bar (the grid scrolls down).
  void DragHover();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Panel> panels_;
};

}  // namespace banvero
