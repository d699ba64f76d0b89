/*
 * Shows the symbols of a glyph table as a grid and lets the user pick one by mouse or keyboard.
 * The grid turns positions into symbol codes through PickerCellCode, where a negative code means
 * there is nothing to select, and reports by signals what is hovered, selected and finally chosen.
 * The dialog around it keeps the last selected code, shows codes in its status bar and closes with
 * accept once a symbol is chosen. Its result is reset on each show, so it has to be read before
 * the dialog is shown again.
 */
#include "editor/SelectUnit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/Translation.h"
#include "editor/AccessibleCurrentCell.h"
#include "editor/GlyphBitmaps.h"
#include "editor/model/TransferReport.h"

namespace banvero {

namespace {
const QColor kGridLineColour(192, 192, 192);
const QColor kSelectedColour(0, 0, 0);
}  // namespace

// ---- the grid -----------------------------------------------------------------------

TSelectGrid::TSelectGrid(const TGlyphBitmaps& glyphs, int table, const TSymbolPickerLayout& layout, QColor colour,
                         QWidget* parent)
    : QWidget(parent),
      glyphs_(glyphs),
      table_(PickerShownTable(table, glyphs.SixteenRows())),
      layout_(layout),
      colour_(colour) {
  setObjectName(QStringLiteral("SelectGrid"));
  // Without tracking, move events would arrive only while a button is held, and hovering would
  // show no code.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());
}

// Each cell brings one grid line with it and a last line closes the edge. With 16 columns of width
// 10 and a line of 1, the width would be 16 * 11 + 1 = 177.
QSize TSelectGrid::sizeHint() const {
  return {kPickerColumns * (layout_.cellWidth + kPickerGridLine) + kPickerGridLine,
          layout_.rows * (layout_.cellHeight + kPickerGridLine) + kPickerGridLine};
}

// The first line lies before cell 0, so with cells 10 wide and a line of 1, column 2 starts at 1 +
// 2 * 11 = 23.
QRect TSelectGrid::CellRect(int row, int column) const {
  return {kPickerGridLine + column * (layout_.cellWidth + kPickerGridLine),
          kPickerGridLine + row * (layout_.cellHeight + kPickerGridLine), layout_.cellWidth, layout_.cellHeight};
}

// A point on a grid line belongs to no cell. On false, row and column have run past the last cell,
// so callers must check the result before using them.
bool TSelectGrid::CellAt(const QPoint& point, int& row, int& column) const {
  for (row = 0; row < layout_.rows; ++row) {
    for (column = 0; column < kPickerColumns; ++column) {
      if (CellRect(row, column).contains(point)) return true;
    }
  }
  return false;
}

// Mouse and keyboard both select through here. A position without a code changes nothing. The new
// cell is stored before the notification and the signal go out, so listeners find the grid already
// up to date.
void TSelectGrid::SelectCell(int row, int column) {
  if (PickerCellCode(layout_, row, column) < 0) return;
  row_ = row;
  col_ = column;
  update();
  NotifyCurrentCell(this, row, column);
  emit CellSelected(PickerCellCode(layout_, row, column));
}

// A printable character stands for itself and a blank gets a word, since it could not be read as a
// name. Anything else, also when names_ is not set, is named by its code, such as "Symbol 200".
QString TSelectGrid::SymbolName(int code) const {
  const QString name = names_ ? names_(code) : QString();
  if (name == QStringLiteral(" ")) return QString::fromStdString(Tr("Space"));
  if (name.size() == 1 && name.at(0).isPrint()) return name;
  return QString::fromStdString(FillPlaceholders(Tr("Symbol %1"), {std::to_string(code)}));
}

// Reports the current cell when the grid gains the focus. The queued call has the grid as its
// context, so it is dropped if the grid is destroyed first.
void TSelectGrid::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // After the focus event of the grid itself, which the widget sends once this returns.
  QMetaObject::invokeMethod(
      this, [this] { NotifyCurrentCell(this, row_, col_); }, Qt::QueuedConnection);
}

void TSelectGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The whole area gets the line colour first; the cells painted over it leave the grid lines
  // standing.
  painter.fillRect(rect(), kGridLineColour);
  // The smaller height keeps the copied part inside both the glyph table and the room planned for
  // a glyph.
  const int glyphHeight = std::min(layout_.glyphHeight, glyphs_.GlyphHeight(table_));
  for (int row = 0; row < layout_.rows; ++row) {
    for (int column = 0; column < kPickerColumns; ++column) {
      const QRect cell = CellRect(row, column);
      const bool current = row == row_ && column == col_;
      const QColor background = current ? kSelectedColour : colour_;
      painter.fillRect(cell, background);
      // The glyph is laid over the cell: lit dots white, the rest keeps the cell's colour.
      const QPixmap& table = glyphs_.Colored(table_, Qt::white, background);
      const int code = PickerCellCode(layout_, row, column);
      // Centres the glyph: in a cell 20 wide it starts 6 pixels in.
      const QPoint at(cell.left() + (cell.width() - 8) / 2, cell.top() + (cell.height() - glyphHeight) / 2);
      // Glyphs stand side by side in the table, 8 pixels each, so code 65 is read from x = 520.
      painter.drawPixmap(at, table, QRect(code * 8, 0, 8, glyphHeight));
    }
  }
  if (hasFocus()) {
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    // An outline drawn with a 1-pixel pen reaches one pixel past the rectangle's width and height,
    // so both are reduced to stay inside the cell.
    painter.drawRect(CellRect(row_, col_).adjusted(0, 0, -1, -1));
  }
}

void TSelectGrid::mouseMoveEvent(QMouseEvent* event) {
  int row = 0;
  int column = 0;
  // Off the cells, -1 is sent, which makes the form clear its status bar.
  emit CellHovered(CellAt(event->position().toPoint(), row, column) ? PickerCellCode(layout_, row, column) : -1);
}

void TSelectGrid::leaveEvent(QEvent*) { emit CellHovered(-1); }

void TSelectGrid::mousePressEvent(QMouseEvent* event) {
  int row = 0;
  int column = 0;
  // A click on the current cell counts too, so its code is always the chosen one.
  if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint(), row, column)) SelectCell(row, column);
}

void TSelectGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  int row = 0;
  int column = 0;
  if (event->button() != Qt::LeftButton || !CellAt(event->position().toPoint(), row, column)) return;
  // Selecting comes first, so the form has stored this code before CellChosen closes it.
  SelectCell(row, column);
  emit CellChosen();
}

// Arrows, Home and End work out a target that is taken only if it has a code; otherwise the
// current cell stays. Enter chooses without selecting anew, and other keys go to the base class.
void TSelectGrid::keyPressEvent(QKeyEvent* event) {
  int row = row_;
  int column = col_;
  switch (event->key()) {
    case Qt::Key_Left: --column; break;
    case Qt::Key_Right: ++column; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Home: column = 0; break;
    case Qt::Key_End: column = kPickerColumns - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit CellChosen();
      return;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  if (PickerCellCode(layout_, row, column) >= 0) SelectCell(row, column);
}

// ---- the window ---------------------------------------------------------------------

TSelectForm::TSelectForm(const TGlyphBitmaps& glyphs, int table, int library, QColor filledPart, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("SelectForm"));
  setWindowTitle(QString::fromStdString(Tr("Select Symbol")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The dialog takes its size from its contents and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  grid_ = new TSelectGrid(glyphs, table, PickerLayout(library, glyphs.SixteenRows()), filledPart, this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("SelectEdit"));
  grid_->setAccessibleName(QString::fromStdString(Tr("Symbols")));
  edit_->setAccessibleName(QString::fromStdString(Tr("Chosen Symbols")));
  // Disabled, so it takes neither typing nor the focus away from the grid.
  edit_->setEnabled(false);
  edit_->setFixedWidth(grid_->width());
  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("SelectStatusBar"));
  statusBar_->setSizeGripEnabled(false);
  layout->addWidget(grid_);
  layout->addWidget(edit_);
  layout->addWidget(statusBar_);
  connect(grid_, &TSelectGrid::CellSelected, this, [this](int code) {
    chosenCode_ = code;
    ShowCode(code);
  });
  connect(grid_, &TSelectGrid::CellHovered, this, [this](int code) {
    if (code < 0) {
      statusBar_->clearMessage();
    } else {
      ShowCode(code);
    }
  });
  connect(grid_, &TSelectGrid::CellChosen, this, [this] {
    // Set before accept(), so code reacting to the close already sees that a symbol was chosen.
    chosen_ = true;
    accept();
  });
}

void TSelectForm::ShowCode(int code) { statusBar_->showMessage(QString::fromStdString(SymbolCodeStatus(code))); }

// Clears the result of an earlier use before the dialog appears, then gives the grid the focus so
// that the arrow keys work at once.
void TSelectForm::showEvent(QShowEvent* event) {
  chosenCode_ = 0;
  chosen_ = false;
  adjustSize();
  QDialog::showEvent(event);
  grid_->setFocus();
}

// Escape closes the dialog with chosen_ cleared, so the caller can tell it from a choice even if a
// cell was selected before.
void TSelectForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    chosen_ = false;
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace banvero
