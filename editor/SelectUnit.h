#pragma once
// TSelectForm: the symbol picker. It shows the board's character codes in
// the glyphs of one table, 16 to a row from the library's lowest symbol, and
// gives back the code the user double-clicks.
#include <QColor>
#include <QDialog>
#include <QWidget>
#include <functional>

#include "editor/model/SymbolPicker.h"

class QLineEdit;
class QStatusBar;

namespace banvero {

class TGlyphBitmaps;

// The grid of the picker: one cell per code, drawn from the glyph bitmaps.
class TSelectGrid : public QWidget {
  Q_OBJECT
 public:
  TSelectGrid(const TGlyphBitmaps& glyphs, int table, const TSymbolPickerLayout& layout, QColor colour,
              QWidget* parent = nullptr);

  const TSymbolPickerLayout& Layout() const { return layout_; }
  int Row() const { return row_; }
  int Col() const { return col_; }
  // The cell's rectangle; grid lines of 2 pixels lie around every cell.
  QRect CellRect(int row, int column) const;
  bool CellAt(const QPoint& point, int& row, int& column) const;
  // Makes a cell the current one and reports its code.
  void SelectCell(int row, int column);
  QSize sizeHint() const override;

  // What a code stands for, in words a screen reader speaks: the character
  // from `names` (the text the code inserts), "Space", or "Symbol <code>"
  // where it stands for no printable character or no names were given.
  using TSymbolNames = std::function<QString(int code)>;
  void SetSymbolNames(TSymbolNames names) { names_ = std::move(names); }
  QString SymbolName(int code) const;

 signals:
  void CellSelected(int code);
  void CellHovered(int code);  // -1 outside the cells
  void CellChosen();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  const TGlyphBitmaps& glyphs_;
  TSymbolNames names_;
  int table_;
  TSymbolPickerLayout layout_;
  QColor colour_;
  int row_ = 0;
  int col_ = 0;
};

class TSelectForm : public QDialog {
  Q_OBJECT
 public:
  // `table` is the glyph table in effect at the text being edited (0..3).
  TSelectForm(const TGlyphBitmaps& glyphs, int table, int library, QColor filledPart, QWidget* parent = nullptr);

  int ChosenCode() const { return chosenCode_; }
  bool Chosen() const { return chosen_; }
  TSelectGrid* SelectGrid() const { return grid_; }
  void SetSymbolNames(TSelectGrid::TSymbolNames names) { grid_->SetSymbolNames(std::move(names)); }
  QStatusBar* SelectStatusBar() const { return statusBar_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowCode(int code);

  TSelectGrid* grid_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  int chosenCode_ = 0;
  bool chosen_ = false;
};

}  // namespace banvero
