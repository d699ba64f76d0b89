#pragma once
// TsDrawGrid: the command grid. Three columns (row number, command name,
// parameter text), a fixed header row and one row per command of its
// document, which it reads on every paint and never copies. The text is
// drawn with the board's own glyphs on the bands of the accessible and the
// filled part. Typing goes through an in-place editor limited to the edit
// limit; rows are moved by dragging within the grid.
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QKeySequence>
#include <functional>
#include <string>

class QLineEdit;
class QTimer;

namespace banvero {

class TStrokeArray;
class TGlyphBitmaps;

// Colours and glyphs shared by both grids; owned by the main window.
struct TGridLook {
  QColor grid{128, 128, 0};        // olive
  QColor font{255, 255, 255};
  QColor accessPart{0, 0, 255};    // blue
  QColor filledPart{0, 0, 128};    // navy
  QFont editFont;
  const TGlyphBitmaps* glyphs = nullptr;
  bool sixteenRows = false;
  const bool* ready = nullptr;     // nothing is drawn while it is false
};

class TsDrawGrid : public QAbstractScrollArea {
  Q_OBJECT
 public:
  TsDrawGrid(int tag, const TGridLook& look, QWidget* parent = nullptr);

  int Tag() const { return tag_; }
  void SetDocument(TStrokeArray* document);
  TStrokeArray* Document() const { return document_; }

  // ---- layout --------------------------------------------------------------
  int ColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);
  int HeaderHeight() const { return headerHeight_; }
  int CommandRowHeight() const { return rowHeight_; }
  void SetRowHeights(int header, int commandRow);
  // max(2, commands + 1): a header and at least one row.
  int RowCount() const;
  int Row() const { return row_; }
  int Col() const { return col_; }
  // First visible row below the header (1 when not scrolled).
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);
  bool LastRowVisible() const;
  int VisibleRowCount() const;
  // A cell's rectangle in viewport coordinates (empty when scrolled out).
  QRect CellRect(int column, int row) const;
  // The cell under a viewport point; false outside the cells.
  bool CellAt(const QPoint& point, int& column, int& row) const;

  // ---- selection and editing -------------------------------------------------
  // Moves the current cell after asking OnSelectCell; false when refused.
  bool MoveTo(int column, int row);
  // Sets the current cell without asking (after the document shrank, for example).
  void SetCurrentCell(int column, int row);
  bool EditingOption() const { return editing_; }
  void SetEditingOption(bool on);
  int EditLimit() const { return editLimit_; }
  void SetEditLimit(int limit) { editLimit_ = limit; }
  // The in-place editor, or nullptr while it has never been shown.
  QLineEdit* InplaceEditor() const { return editor_; }
  bool EditorVisible() const;
  bool ShowEditor();
  void HideEditor();
  // Types text into the in-place editor as a user would (tests, remote paths).
  void TypeText(const QString& text);

  // The row whose command the board view is playing (marked in the number column); -1 for none.
  void SetPlayingRow(int row);
  int PlayingRow() const { return playingRow_; }

  // Row drag: started by the grid itself; the status bar below scrolls it.
  bool Dragging() const { return dragging_; }
  void SetDragScrollArea(QWidget* widget) { dragScrollArea_ = widget; }

  // ---- events (the window's handlers) ------------------------------------------
  std::function<bool(TsDrawGrid& grid, int column, int row)> OnSelectCell;
  std::function<void(TsDrawGrid& grid, int column, int row, Qt::MouseButton button)> OnMouseDown;
  std::function<void(TsDrawGrid& grid, const QPoint& globalPos, int column, int row)> OnContextPopup;
  std::function<void(TsDrawGrid& grid)> OnTopLeftChanged;
  // Called before any move of a dragged row; the window applies its active-document rule.
  std::function<void(TsDrawGrid& grid)> OnDragDrop;
  // The in-place editor was shown or hidden (the Edit entries depend on it).
  std::function<void(TsDrawGrid& grid)> OnEditorVisibilityChanged;
  // Ctrl+Ins on a text cell with the in-place editor closed: it has just been opened.
  std::function<void(TsDrawGrid& grid)> OnInsertSymbolKey;
  // A key asked for the operation cell's command list (F2, Enter, Space,
  // F4, Alt+Down or Alt+Up; or a printable character, passed on as the
  // start of a command's name).
  std::function<void(TsDrawGrid& grid, const QString& typed)> OnOpenCommandList;
  // A row drag began (the window hides what covers the grid).
  std::function<void(TsDrawGrid& grid)> OnDragStarted;
  // The row a dragged row would land on, or -1 when none.
  int DropRow() const { return dragging_ ? dropRow_ : -1; }
  // A typed character was refused; the reason is for the status line.
  std::function<void(TsDrawGrid& grid, const std::string& reason)> OnEditRefused;
  // Typed or pasted characters the board has no place for were taken as
  // others; the text names them, for the status line.
  std::function<void(TsDrawGrid& grid, const std::string& note)> OnEditReplaced;
  // The text in the in-place editor changed, or the editor was shown.
  std::function<void(TsDrawGrid& grid)> OnEditTextChanged;
  // Asked when a key combination reaches the in-place editor: true lets the
  // window's menu entry have it instead of the editor (its private clipboard
  // entries, Insert Symbol).
  std::function<bool(const QKeySequence& keys)> OnWindowShortcut;

  // The whole text of a row's command, as its cell's tool tip shows it when cut.
  QString CellToolTip(int row) const;

  // Paints one cell as the window's draw-cell handler would (used by paintEvent).
  void DrawCell(QPainter& painter, int column, int row, const QRect& rect, bool focused);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void UpdateScrollRange();
  void PlaceEditor();
  void EditorTextEdited(const QString& text);
  void DragMoved(const QPoint& globalPos);
  bool OperationCellKey(QKeyEvent* event);
  // The pop-up for the current cell, below it: the Menu key and Shift+F10.
  void PopupAtCurrentCell();
  void DragFinished(const QPoint& globalPos);
  void DrawCommandText(QPainter& painter, int index, const QRect& rect, bool current, const QColor& fontColor);

  int tag_;
  const TGridLook& look_;
  TStrokeArray* document_ = nullptr;
  int widths_[3] = {25, 120, 300};
  int headerHeight_ = 18;
  int rowHeight_ = 24;
  int row_ = 1;
  int col_ = 1;
  int topRow_ = 1;
  bool editing_ = false;
  int editLimit_ = 0;
  QLineEdit* editor_ = nullptr;
  int editorRow_ = -1;
  // The editor's text before the latest edit, to tell what an edit put in.
  QString editorText_;
  int playingRow_ = -1;
  bool forwardingKey_ = false;
  // Row drag.
  bool dragArmed_ = false;
  bool dragging_ = false;
  int dragRow_ = -1;
  int dropRow_ = -1;
  QPoint dragStart_;
  QWidget* dragScrollArea_ = nullptr;
};

}  // namespace banvero
