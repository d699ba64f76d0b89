/*
 * Shows a document's commands as a scrolling table of row number, operation and text, and lets the
 * user select, edit and drag them. Grid row r stands for command r - 1, and row 0 is the header.
 * The scroll bar leads the scrolling: SetTopRow sets only the bar, and scrollContentsBy then takes
 * topRow_ from it. User moves go through MoveTo, which may be vetoed. Typed text runs from the
 * line editor through EditorTextEdited into the document, and HideEditor puts the final form of a
 * value in place. The owner is told through the On... callbacks, each of which may be unset.
 */
#include "editor/sGrids.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "core/CodePage.h"
#include "core/StoredForm.h"
#include "core/StrokeArray.h"
#include "core/Translation.h"
#include "editor/AccessibleCurrentCell.h"
#include "editor/GlyphBitmaps.h"
#include "editor/QtColor.h"
#include "editor/model/GridRules.h"
#include "editor/model/StoreReport.h"

namespace banvero {

namespace {
// In pixels, as the sum of the horizontal and the vertical distance: one pixel across and one down
// is enough to start a drag.
constexpr int kDragThreshold = 2;
constexpr int kCurrentRowDarkening = 25;

// Text from GetText is in the Windows code page while Qt works in Unicode; these two convert
// through UTF-8 in each direction.
QString FromWindows(const std::string& text) { return QString::fromStdString(Win1251ToUtf8(text)); }
std::string ToWindows(const QString& text) { return Utf8ToWin1251(text.toStdString()); }
}  // namespace

TsDrawGrid::TsDrawGrid(int tag, const TGridLook& look, QWidget* parent)
    : QAbstractScrollArea(parent), tag_(tag), look_(look) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background before painting, so paintEvent has to fill the whole
  // viewport itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // The bar counts rows, not pixels, so one step is one row.
  verticalScrollBar()->setSingleStep(1);
}

void TsDrawGrid::SetDocument(TStrokeArray* document) {
  // Null is allowed and counts as a document without commands. The grid keeps the pointer without
  // taking ownership, so the document must outlive its use here.
  document_ = document;
  UpdateScrollRange();
  viewport()->update();
}

// ---- layout ------------------------------------------------------------------

int TsDrawGrid::ColumnWidth(int column) const { return column >= 0 && column < 3 ? widths_[column] : 0; }

void TsDrawGrid::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= 3 || widths_[column] == width) return;
  widths_[column] = std::max(0, width);
  // An open editor has to follow its cell; it closes if the cell has no area left.
  PlaceEditor();
  viewport()->update();
}

void TsDrawGrid::SetRowHeights(int header, int commandRow) {
  // Both heights stay at 1 or more because rowHeight_ is a divisor in VisibleRowCount and CellAt.
  headerHeight_ = std::max(1, header);
  rowHeight_ = std::max(1, commandRow);
  UpdateScrollRange();
  PlaceEditor();
  viewport()->update();
}

int TsDrawGrid::RowCount() const { return GridRowCount(document_ ? document_->Count() : 0); }

int TsDrawGrid::VisibleRowCount() const {
  // Only whole rows count. With 210 pixels of height, a header of 20 and rows of 18 this gives 190
  // / 18 = 10; the eleventh row is painted but cut. At least 1 is returned so that paging still
  // moves in a very low window.
  return std::max(1, (viewport()->height() - headerHeight_) / rowHeight_);
}

// With row 5 on top and 10 visible rows the last whole row is 14, so this holds up to a RowCount
// of 15, header included.
bool TsDrawGrid::LastRowVisible() const { return topRow_ + VisibleRowCount() - 1 >= RowCount() - 1; }

void TsDrawGrid::SetTopRow(int row) {
  // RowCount includes the header: 31 rows with 10 visible give a highest top row of 21, which
  // shows rows 21 to 30.
  const int maxTop = std::max(1, RowCount() - VisibleRowCount());
  row = std::clamp(row, 1, maxTop);
  // The document may have grown since the range was last set, and the bar would cut a value above
  // its old maximum.
  if (verticalScrollBar()->maximum() < row - 1) UpdateScrollRange();
  // topRow_ is not touched here. The bar's change of value calls scrollContentsBy, which sets it;
  // an unchanged value does nothing.
  verticalScrollBar()->setValue(row - 1);
}

void TsDrawGrid::UpdateScrollRange() {
  const int scrollRows = RowCount() - 1;
  // The bar starts at 0 while the top row starts at 1. For 31 rows with 10 visible the maximum is
  // 30 - 10 = 20, matching the top row 21 in SetTopRow.
  const int maxTop = std::max(0, scrollRows - VisibleRowCount());
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, maxTop);
  bar->setPageStep(VisibleRowCount());
  if (topRow_ - 1 > maxTop) bar->setValue(maxTop);
}

// In viewport coordinates. The result is empty for a row scrolled out above or starting below the
// viewport, and callers use that as the test for visibility. A row cut by the lower edge still
// gets its full height. The row is not checked against RowCount.
QRect TsDrawGrid::CellRect(int column, int row) const {
  if (column < 0 || column > 2 || row < 0) return {};
  int left = 0;
  for (int c = 0; c < column; ++c) left += widths_[c];
  if (row == 0) return QRect(left, 0, widths_[column], headerHeight_);
  if (row < topRow_) return {};
  const int top = headerHeight_ + (row - topRow_) * rowHeight_;
  if (top >= viewport()->height()) return {};
  return QRect(left, top, widths_[column], rowHeight_);
}

bool TsDrawGrid::CellAt(const QPoint& point, int& column, int& row) const {
  // Both outputs are set even when the result is false: right of the last column the row is still
  // found while the column stays -1. The mouse press and the context menu rely on this and ignore
  // the result.
  column = -1;
  row = -1;
  if (point.x() < 0 || point.y() < 0 || point.x() >= viewport()->width() || point.y() >= viewport()->height())
    return false;
  int left = 0;
  for (int c = 0; c < 3; ++c) {
    if (point.x() >= left && point.x() < left + widths_[c]) column = c;
    left += widths_[c];
  }
  if (point.y() < headerHeight_) {
    row = 0;
  } else {
    const int r = topRow_ + (point.y() - headerHeight_) / rowHeight_;
    // The empty space below the last row leaves the row at -1.
    if (r < RowCount()) row = r;
  }
  return column >= 0 && row >= 0;
}

// ---- selection and editing -----------------------------------------------------

void TsDrawGrid::SetCurrentCell(int column, int row) {
  // Unlike MoveTo this asks no one, tells no one, does not scroll and leaves an open editor alone.
  // It clamps instead of refusing, which needs a RowCount of at least 2.
  col_ = std::clamp(column, 1, 2);
  row_ = std::clamp(row, 1, RowCount() - 1);
  viewport()->update();
}

bool TsDrawGrid::MoveTo(int column, int row) {
  // A target outside the grid is refused, not clamped, so the arrow keys can pass row_ - 1 or col_
  // + 1 without checking.
  if (row < 1 || row >= RowCount() || column < 1 || column > 2) return false;
  // The veto comes before anything has changed, so a refusal leaves the cell, the editor and the
  // scroll position as they were.
  if (OnSelectCell && !OnSelectCell(*this, column, row)) return false;
  // Moving to the cell that is already current keeps its editor open.
  if (row != row_ || column != col_) HideEditor();
  col_ = column;
  row_ = row;
  // Keep the current row in view.
  if (row_ < topRow_) SetTopRow(row_);
  else if (row_ >= topRow_ + VisibleRowCount()) SetTopRow(row_ - VisibleRowCount() + 1);
  viewport()->update();
  // The row is handed over counted from 0, without the header.
  NotifyCurrentCell(this, row_ - 1, col_);
  return true;
}

void TsDrawGrid::SetEditingOption(bool on) {
  editing_ = on;
  if (!on) HideEditor();
}

bool TsDrawGrid::EditorVisible() const { return editor_ != nullptr && editor_->isVisible(); }

bool TsDrawGrid::ShowEditor() {
  // Only a text cell with a command behind it can be edited; the row after the last command is
  // refused here. Callers use the false result to drop the key that asked for the editor.
  if (!editing_ || col_ != 2 || document_ == nullptr || row_ < 1 || row_ > document_->Count()) return false;
  if (editor_ == nullptr) {
    // Made on first use and kept for later edits. As a child of the viewport it uses the
    // coordinates of CellRect and is deleted with the viewport.
    editor_ = new QLineEdit(viewport());
    editor_->setFrame(false);
    // textEdited stays silent on setText, so filling the editor is not taken for typing. Code that
    // clears the text through setText must call EditorTextEdited itself.
    connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) { EditorTextEdited(text); });
    // Text set from outside (a paste of the private clipboard) is the start of the next edit.
    connect(editor_, &QLineEdit::textChanged, this, [this](const QString& text) {
      if (!editor_->isModified()) editorText_ = text;
    });
    editor_->installEventFilter(this);
  }
  // Get edit text: the command's text, limited to its parameter length, in the grid's colours.
  const int index = row_ - 1;
  editLimit_ = document_->ParamLengthOf(document_->GetCode(index));
  // The edited row is kept apart from row_, because SetCurrentCell can change row_ while the
  // editor stays open.
  editorRow_ = row_;
  QPalette palette = editor_->palette();
  palette.setColor(QPalette::Base, look_.grid);
  palette.setColor(QPalette::Text, look_.font);
  editor_->setPalette(palette);
  editor_->setFont(look_.editFont);
  // Set before the text: the reused editor may still have the shorter limit of another command and
  // would cut the new text. A limit of 0 gives a field of one character, while editLimit_ keeps
  // the real value for AcceptEditText.
  editor_->setMaxLength(std::max(1, editLimit_));
  editor_->setText(FromWindows(document_->GetText(index)));
  editorText_ = editor_->text();
  editor_->deselect();
  editor_->end(false);
  // One pixel smaller on each side, so the grid lines at the right and lower edges of the cell
  // stay visible.
  editor_->setGeometry(CellRect(2, row_).adjusted(1, 1, -1, -1));
  editor_->show();
  editor_->setFocus();
  if (OnEditorVisibilityChanged) OnEditorVisibilityChanged(*this);
  if (OnEditTextChanged) OnEditTextChanged(*this);
  return true;
}

void TsDrawGrid::HideEditor() {
  if (!EditorVisible()) return;
  // Read before hiding, since a hidden widget loses the focus. The grid takes the focus back only
  // if the editor had it, and so does not steal it from another control.
  const bool hadFocus = editor_->hasFocus();
  editor_->hide();
  // A number left half typed ("", "-") shows the value that will be sent.
  if (document_ != nullptr && editorRow_ >= 1 && editorRow_ <= document_->Count()) {
    const int index = editorRow_ - 1;
    const std::string stored = document_->GetStoredText(index);
    const std::string sent = StoredParameterText(document_->GetCode(index), stored);
    // Written only when the two differ, so closing an editor with a complete value does not change
    // the document.
    if (sent != stored) document_->SetStoredText(index, sent);
  }
  editorRow_ = -1;
  if (hadFocus) setFocus();
  viewport()->update();
  if (OnEditorVisibilityChanged) OnEditorVisibilityChanged(*this);
}

void TsDrawGrid::PlaceEditor() {
  if (!EditorVisible()) return;
  const QRect rect = CellRect(2, editorRow_);
  // Scrolling or resizing has moved the row out of view; the edit ends there, as there is no place
  // to show it.
  if (rect.isEmpty()) {
    HideEditor();
    return;
  }
  editor_->setGeometry(rect.adjusted(1, 1, -1, -1));
}

void TsDrawGrid::EditorTextEdited(const QString& text) {
  if (document_ == nullptr || editorRow_ < 1 || editorRow_ > document_->Count()) return;
  const int index = editorRow_ - 1;
  // Converted first, because the comparison, the checks and the document all work on the Windows
  // code page text.
  const std::string windowsText = ToWindows(text);
  // The editor may report a text it already holds; that is no change of the program.
  if (windowsText == document_->GetText(index)) {
    editorText_ = text;  // still what the next edit starts from
    return;
  }
  const int code = document_->GetCode(index);
  if (!AcceptEditText(editLimit_, windowsText) || !AcceptParameterText(code, windowsText)) {
    if (OnEditRefused) OnEditRefused(*this, ParameterRule(code));
    // Refused: the document keeps its text, and the editor shows it again.
    const int cursor = std::max(0, editor_->cursorPosition() - 1);
    editor_->setText(FromWindows(document_->GetText(index)));
    // A refused key leaves the cursor behind the character it added: "a" typed after "12" puts it
    // at 3, and one step back gives 2, the place before typing. The minimum covers a restored text
    // that is shorter than that.
    editor_->setCursorPosition(std::min(cursor, static_cast<int>(editor_->text().size())));
    editorText_ = editor_->text();
    return;
  }
  // Both texts are needed for InsertedText below, so the old one is copied before editorText_
  // takes the new one.
  const std::string before = editorText_.toStdString();
  const std::string after = text.toStdString();
  editorText_ = text;
  document_->SetText(index, windowsText);
  if (OnEditTextChanged) OnEditTextChanged(*this);
  // Named after the change, whose status-line refresh would otherwise wipe it.
  const std::string note = CharactersNotKeptText(CharactersNotKept(*document_, index, InsertedText(before, after)));
  if (!note.empty() && OnEditReplaced) OnEditReplaced(*this, note);
}

void TsDrawGrid::TypeText(const QString& text) {
  if (!EditorVisible() && !ShowEditor()) return;
  // One character at a time, so each passes the checks alone: a refused one drops out and the rest
  // still goes in. If insert has already reported the edit, the second call ends at the comparison
  // with the document's text.
  for (const QChar ch : text) {
    editor_->insert(QString(ch));
    EditorTextEdited(editor_->text());
  }
}

void TsDrawGrid::SetPlayingRow(int row) {
  if (row == playingRow_) return;
  const int old = playingRow_;
  playingRow_ = row;
  // Only the number cells of the two rows are repainted. A negative row has no cell and so just
  // puts the dot out.
  for (int changed : {old, row}) {
    const QRect rect = CellRect(0, changed);
    if (!rect.isEmpty()) viewport()->update(rect);
  }
}

// ---- painting ------------------------------------------------------------------

void TsDrawGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), look_.grid);
  // A null flag counts as ready. While the flag is false the grid stays an empty area, without
  // header or lines.
  if (look_.ready != nullptr && !*look_.ready) return;
  const int rows = RowCount();
  const QColor lines = palette().color(QPalette::Dark);
  // While the editor is open the focus may lie in it, so hasFocus alone would drop the cell's
  // highlight.
  const bool focused = hasFocus() || EditorVisible();
  auto paintRow = [&](int row) {
    for (int column = 0; column < 3; ++column) {
      const QRect rect = CellRect(column, row);
      if (rect.isEmpty()) continue;
      const bool fixed = row == 0 || column == 0;
      painter.fillRect(rect, fixed ? palette().color(QPalette::Button) : look_.grid);
      painter.save();
      // DrawCommandText narrows the clip to its cell. The save and restore around the call bring
      // back the old clip, which the grid lines need because they lie just outside the rectangle
      // passed on.
      painter.setClipRect(viewport()->rect());
      DrawCell(painter, column, row, rect.adjusted(0, 0, -1, -1),
               focused && column == col_ && row == row_ && !fixed);
      painter.restore();
      painter.setPen(lines);
      painter.drawLine(rect.topRight(), rect.bottomRight());
      painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
  };
  paintRow(0);
  for (int row = topRow_; row < rows; ++row) {
    // Stops at the first row that starts below the viewport; a row that is only cut is still
    // painted.
    if (headerHeight_ + (row - topRow_) * rowHeight_ >= viewport()->height()) break;
    paintRow(row);
  }
  // Where the dragged row lands: a bar on the edge of the target row that it will sit behind.
  if (dragging_ && dropRow_ >= 1 && dropRow_ != dragRow_) {
    const QRect target = CellRect(0, dropRow_);
    if (!target.isEmpty()) {
      // Dragging row 2 onto row 5 draws the bar under row 5, dragging it onto row 1 draws it above
      // row 1.
      const int y = dropRow_ > dragRow_ ? target.bottom() - 1 : target.top();
      painter.fillRect(QRect(0, y - 1, viewport()->width(), 3), palette().color(QPalette::Highlight));
    }
  }
}

void TsDrawGrid::DrawCell(QPainter& painter, int column, int row, const QRect& rect, bool focusedCell) {
  if (look_.ready != nullptr && !*look_.ready) return;
  const int count = document_ ? document_->Count() : 0;
  QColor background = look_.grid;
  QColor fontColor = look_.font;
  if (focusedCell) {
    background = palette().color(QPalette::Highlight);
    fontColor = palette().color(QPalette::HighlightedText);
    painter.fillRect(rect, background);
  }
  if (row == 0) {
    painter.setPen(Qt::black);
    if (column == 1) painter.drawText(rect, Qt::AlignCenter, QString::fromStdString(Tr("Operation:")));
    if (column == 2) painter.drawText(rect, Qt::AlignCenter, QString::fromStdString(Tr("Text:")));
    return;
  }
  // The row after the last command keeps the background from paintEvent, or the highlight when it
  // has the focus.
  if (row > count) return;
  const int index = row - 1;
  const bool current = row == row_ && count > 0;
  switch (column) {
    case 0:
      if (current) painter.fillRect(rect, DarkerBy(palette().color(QPalette::Button), kCurrentRowDarkening));
      if (row == playingRow_) {
        // A small lit dot: the board view is playing this command.
        const int size = std::max(3, std::min(rect.height(), rect.width()) / 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 40, 0));
        painter.drawEllipse(rect.left() + 2, rect.center().y() - size / 2, size, size);
        painter.setBrush(Qt::NoBrush);
      }
      painter.setPen(current ? QColor(Qt::yellow) : QColor(Qt::blue));
      painter.drawText(rect, Qt::AlignCenter, QString::number(row));
      break;
    case 1:
      // Darkens the background in effect: the highlight colour in the focused cell, the grid
      // colour otherwise.
      if (current) painter.fillRect(rect, DarkerBy(background, kCurrentRowDarkening));
      painter.setPen(fontColor);
      painter.drawText(rect, Qt::AlignCenter,
                       QString::fromStdString(document_->NameOfCode(document_->GetCode(index))));
      break;
    case 2:
      DrawCommandText(painter, index, rect, current, fontColor);
      break;
    default:
      break;
  }
}

// Paints in layers, each over the one before: the band for the length the command allows, the rest
// of the cell, the band behind the existing text, the glyphs and last the three dots. It takes the
// stored bytes and not GetText, since each byte is used directly as an index into the glyph strip.
void TsDrawGrid::DrawCommandText(QPainter& painter, int index, const QRect& rect, bool current,
                                 const QColor& fontColor) {
  const int p = current ? kCurrentRowDarkening : 0;
  const int code = document_->GetCode(index);
  const std::string text = document_->GetStoredText(index);
  const int left = rect.left();
  const int right = rect.left() + rect.width();
  // Everything stays within the cell; a text that does not fit is marked at
  // the cell's end and shown whole in the tool tip.
  painter.setClipRect(rect);
  const int accessRight = AccessibleBandRight(left, right, document_->ParamLengthOf(code));
  painter.fillRect(QRect(left, rect.top(), accessRight - left, rect.height()), DarkerBy(look_.accessPart, p));
  // Other rows already have the grid colour from paintEvent; only the current row needs its darker
  // shade.
  if (current && accessRight < right)
    painter.fillRect(QRect(accessRight, rect.top(), right - accessRight, rect.height()), DarkerBy(look_.grid, p));
  // Without glyph bitmaps the bands still show how much text is allowed.
  if (text.empty() || look_.glyphs == nullptr) return;
  const QColor filled = DarkerBy(look_.filledPart, p);
  const int filledRight = FilledBandRight(left, static_cast<int>(text.size()));
  const int clipRight = std::min(right, viewport()->width());
  painter.fillRect(QRect(left, rect.top(), std::min(filledRight, clipRight) - left, rect.height()), filled);
  const int table = GlyphTableForRow(code, document_->FontAt(index), look_.sixteenRows);
  // The glyphs come with their own background, which has to be the colour of the band just painted
  // or each one would stand in a box.
  const QPixmap& glyphs = look_.glyphs->Colored(table, fontColor, filled);
  const int glyphHeight = look_.glyphs->GlyphHeight(table);
  const int top = rect.top() + 3;
  // Three pixels stay free above and below, and the rectangle is already one pixel lower than the
  // row: a row of 22 leaves 21 - 6 = 15. Rows of 7 pixels or less show no glyphs.
  const int height = rect.height() - 6;
  if (height <= 0) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int x = GlyphLeft(left, static_cast<int>(i));
    if (x >= clipRight) break;  // the rest is off screen
    // Through unsigned char, because a plain char may be signed: code 200 would become -56 and
    // point left of the strip.
    const int code8 = static_cast<unsigned char>(text[i]);
    painter.drawPixmap(QRect(x, top, kGlyphCellWidth, height), glyphs,
                       QRect(code8 * kGlyphCellWidth, 0, kGlyphCellWidth, glyphHeight));
  }
  if (TextCutInCell(left, right, static_cast<int>(text.size()))) {
    // Three dots at the end say the text goes on.
    const int mark = 3 * 4;
    // Clears 14 pixels first, so no half glyph shows between the dots. These start 12, 8 and 4
    // pixels before the right edge.
    painter.fillRect(QRect(right - mark - 2, rect.top(), mark + 2, rect.height()), filled);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fontColor);
    for (int i = 0; i < 3; ++i) painter.drawRect(right - mark + i * 4, rect.bottom() - 5, 2, 2);
    painter.setBrush(Qt::NoBrush);
  }
}

bool TsDrawGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && document_ != nullptr) {
    const auto* help = static_cast<QHelpEvent*>(event);
    int column = -1;
    int row = -1;
    const bool onText = CellAt(help->pos(), column, row) && column == 2 && row >= 1 && row <= document_->Count();
    const QRect cell = onText ? CellRect(2, row) : QRect();
    const int length = onText ? static_cast<int>(document_->GetStoredText(row - 1).size()) : 0;
    // One pixel less than the cell, as in painting, so the tool tip appears for just those texts
    // that carry the three dots.
    if (onText && TextCutInCell(cell.left(), cell.left() + cell.width() - 1, length)) {
      QToolTip::showText(help->globalPos(), CellToolTip(row), viewport(), cell);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

QString TsDrawGrid::CellToolTip(int row) const {
  if (document_ == nullptr || row < 1 || row > document_->Count()) return {};
  // The readable text, not the stored bytes, which follow the glyph table.
  return FromWindows(document_->GetText(row - 1));
}

void TsDrawGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The height decides how many rows fit, so the range comes first; it may scroll, and the editor
  // is then placed by the final top row.
  UpdateScrollRange();
  PlaceEditor();
}

void TsDrawGrid::scrollContentsBy(int, int) {
  // The distances passed in are not used: the bar's value is already the row, and the whole
  // viewport is repainted. This is where topRow_ follows the bar, whether a key, the wheel or the
  // bar itself moved it.
  const int top = verticalScrollBar()->value() + 1;
  if (top == topRow_) return;
  topRow_ = top;
  if (OnTopLeftChanged) OnTopLeftChanged(*this);
  PlaceEditor();
  viewport()->update();
}

// ---- mouse and keys --------------------------------------------------------------

void TsDrawGrid::mousePressEvent(QMouseEvent* event) {
  int column = -1;
  int row = -1;
  CellAt(event->position().toPoint(), column, row);
  // Taken before MoveTo changes the current cell and before column 0 becomes 1. So the first click
  // on a text selects it, and only a click on the already selected cell opens the editor.
  const bool sameCell = column == col_ && row == row_;
  if (column >= 0 && row >= 1) {
    // The row number cannot be current, so a click on it selects the operation cell of that row.
    if (column == 0) column = 1;
    if (event->button() == Qt::LeftButton) {
      MoveTo(column, row);
      // The row after the last command can be selected but not dragged.
      dragArmed_ = document_ != nullptr && document_->Count() > 0 && row <= document_->Count();
      dragRow_ = row;
      dragStart_ = event->globalPosition().toPoint();
      if (sameCell && column == 2 && !EditorVisible()) ShowEditor();
    } else {
      MoveTo(column, row);
    }
  }
  // This takes the focus even when the editor has just opened; keyPressEvent then passes the keys
  // on to the editor.
  setFocus();
  if (OnMouseDown) OnMouseDown(*this, column, row, event->button());
}

void TsDrawGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  if (dragArmed_ && !dragging_ && (event->buttons() & Qt::LeftButton) &&
      (global - dragStart_).manhattanLength() >= kDragThreshold) {
    dragging_ = true;
    // The drag starts on its own row, for which paintEvent draws no bar.
    dropRow_ = dragRow_;
    HideEditor();
    viewport()->setCursor(Qt::DragMoveCursor);
    if (OnDragStarted) OnDragStarted(*this);
  }
  if (dragging_) DragMoved(global);
}

void TsDrawGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_) DragFinished(event->globalPosition().toPoint());
  // Done after every release, also when there was no drag or the drop was refused, so the next
  // press starts afresh.
  dragArmed_ = false;
  dragging_ = false;
  dropRow_ = -1;
  viewport()->unsetCursor();
  viewport()->update();
}

void TsDrawGrid::DragMoved(const QPoint& globalPos) {
  if (dragScrollArea_ != nullptr && dragScrollArea_->isVisible() &&
      dragScrollArea_->rect().contains(dragScrollArea_->mapFromGlobal(globalPos))) {
    // Each mouse move over this area scrolls down by one row until the last row is in view;
    // holding the mouse still does not scroll.
    if (!LastRowVisible()) SetTopRow(topRow_ + 1);
    return;
  }
  int column = -1;
  int row = -1;
  const bool inside = CellAt(viewport()->mapFromGlobal(globalPos), column, row);
  const TDragOver over = inside ? DragOverRow(true, row, RowCount(), topRow_) : TDragOver::Refuse;
  // Can be called at the top row as well, since SetTopRow clamps to 1.
  if (over == TDragOver::ScrollUp) SetTopRow(topRow_ - 1);
  // The drop position is the row a release here would move the dragged row to.
  const int target = over == TDragOver::Accept && DropMove(dragRow_, row, RowCount(), document_ ? document_->Count() : 0)
                         ? row
                         : -1;
  // Repaints only when the bar has to move, not on each mouse move.
  if (target != dropRow_) {
    dropRow_ = target;
    viewport()->update();
  }
}

void TsDrawGrid::DragFinished(const QPoint& globalPos) {
  int column = -1;
  int row = -1;
  if (!CellAt(viewport()->mapFromGlobal(globalPos), column, row)) return;  // outside this grid: refused
  // Called for each release inside the grid, even if no move follows. The document is checked only
  // after it, so a change made by the handler is taken into account.
  if (OnDragDrop) OnDragDrop(*this);
  if (document_ == nullptr) return;
  // The same rule that placed the bar in DragMoved, so the row lands where the bar was shown.
  const auto move = DropMove(dragRow_, row, RowCount(), document_->Count());
  if (!move) return;
  document_->Move(move->first, move->second);
  // The selection follows the moved command. SetCurrentCell is used, so the move cannot be vetoed
  // halfway.
  SetCurrentCell(col_, row);
}

void TsDrawGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  int column = -1;
  int row = -1;
  // Qt sends the second press of a double click here and not to mousePressEvent, so a fast second
  // click has to open the editor from this place.
  if (CellAt(event->position().toPoint(), column, row) && column == 2 && row == row_) ShowEditor();
}

void TsDrawGrid::contextMenuEvent(QContextMenuEvent* event) {
  // From the keyboard the pop-up is for the current cell, wherever the mouse is.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    PopupAtCurrentCell();
    return;
  }
  int column = -1;
  int row = -1;
  // The result is not needed: a click outside the cells reaches the handler with -1 as column or
  // row.
  CellAt(viewport()->mapFromGlobal(event->globalPos()), column, row);
  if (OnContextPopup) OnContextPopup(*this, event->globalPos(), column, row);
}

void TsDrawGrid::PopupAtCurrentCell() {
  const QRect cell = CellRect(col_, row_);
  // Just below the cell, so the menu does not cover it. If the row is scrolled out of view, the
  // menu opens at the left under the header.
  const QPoint at = cell.isEmpty() ? QPoint(0, headerHeight_) : cell.bottomLeft() + QPoint(0, 1);
  if (OnContextPopup) OnContextPopup(*this, viewport()->mapToGlobal(at), col_, row_);
}

bool TsDrawGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::ShortcutOverride && OnWindowShortcut) {
    // Left unaccepted, the override lets the key combination go on to the window's shortcuts.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Returning true keeps the event from the line editor, which would claim editing keys such as
    // Ctrl+Z for itself.
    if (OnWindowShortcut(QKeySequence(key->keyCombination()))) return true;
  }
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    // Enter and Escape end the edit, Up and Down move to the next row; none of
    // them may reach the grid behind the editor, which would start a new edit.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      HideEditor();
      return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      HideEditor();
      // At the first or last row MoveTo refuses, so the edit ends and the row stays.
      MoveTo(col_, row_ + (key == Qt::Key_Up ? -1 : 1));
      return true;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void TsDrawGrid::keyPressEvent(QKeyEvent* event) {
  if (EditorVisible()) {
    // Keys that reach the grid while its editor is open belong to the editor;
    // a key the editor does not take (Shift alone) comes back here and stops.
    if (!forwardingKey_) {
      forwardingKey_ = true;
      QApplication::sendEvent(editor_, event);
      forwardingKey_ = false;
    }
    return;
  }
  if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
    PopupAtCurrentCell();
    return;
  }
  // Asked first, because Enter, F2 and typed characters would otherwise go to ShowEditor, which
  // refuses in this column.
  if (col_ == 1 && OperationCellKey(event)) return;
  const int rows = RowCount();
  switch (event->key()) {
    case Qt::Key_Up: MoveTo(col_, row_ - 1); return;
    case Qt::Key_Down: MoveTo(col_, row_ + 1); return;
    case Qt::Key_Left: MoveTo(col_ - 1, row_); return;
    case Qt::Key_Right: MoveTo(col_ + 1, row_); return;
    // The page keys clamp, since MoveTo would refuse a target beyond the end: with 101 rows and 10
    // visible, Page Down from row 95 goes to 100 and not to 105.
    case Qt::Key_PageUp: MoveTo(col_, std::max(1, row_ - VisibleRowCount())); return;
    case Qt::Key_PageDown: MoveTo(col_, std::min(rows - 1, row_ + VisibleRowCount())); return;
    case Qt::Key_Home: MoveTo(col_, 1); return;
    case Qt::Key_End: MoveTo(col_, rows - 1); return;
    case Qt::Key_Insert:
      // Insert Symbol works on the text cell as on its open editor.
      if (event->modifiers() == Qt::ControlModifier) {
        // If the row has no text to edit, the editor does not open and the handler is not called.
        if (ShowEditor() && OnInsertSymbolKey) OnInsertSymbolKey(*this);
        return;
      }
      break;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ShowEditor();
      return;
    default:
      break;
  }
  const QString text = event->text();
  if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    if (ShowEditor()) {
      // Typing on a selected cell replaces its text. setText does not report an edit, so the empty
      // text is passed on by hand; the key then goes to the editor like any other.
      editor_->setText(QString());
      EditorTextEdited(QString());
      QApplication::sendEvent(editor_, event);
    }
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

// The keys that open a drop-down list elsewhere open the operation cell's command list.
bool TsDrawGrid::OperationCellKey(QKeyEvent* event) {
  // Without a handler the keys keep their usual meaning in the grid.
  if (!OnOpenCommandList) return false;
  // Enter on the number pad carries this flag and would otherwise not count as pressed without
  // modifiers.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  const bool opens = (modifiers == Qt::NoModifier && (key == Qt::Key_F2 || key == Qt::Key_Return ||
                                                      key == Qt::Key_Enter || key == Qt::Key_Space ||
                                                      key == Qt::Key_F4)) ||
                     (modifiers == Qt::AltModifier && (key == Qt::Key_Down || key == Qt::Key_Up));
  if (opens) {
    OnOpenCommandList(*this, QString());
    return true;
  }
  const QString text = event->text();
  if (text.isEmpty() || !text.at(0).isPrint() || (modifiers & (Qt::ControlModifier | Qt::AltModifier))) return false;
  // The typed character goes along, whereas the opening keys pass an empty text.
  OnOpenCommandList(*this, text);
  return true;
}

// Tab goes from the operation cell to the text cell of the row and then on to
// the next control; Shift+Tab the other way.
bool TsDrawGrid::focusNextPrevChild(bool next) {
  if (hasFocus() && !EditorVisible()) {
    // If the move is vetoed, the focus goes on to the next control, so Tab does not get stuck
    // here.
    if (next && col_ == 1 && MoveTo(2, row_)) return true;
    if (!next && col_ == 2 && MoveTo(1, row_)) return true;
  }
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void TsDrawGrid::wheelEvent(QWheelEvent* event) {
  // One notch of the wheel is 120 units: 240 gives 2 steps and moves 6 rows up. SetTopRow takes
  // care of both ends.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) SetTopRow(topRow_ - steps * 3);
  // Accepted at the ends too, so a scrolling area around the grid does not start to move.
  event->accept();
}

void TsDrawGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Reached by Tab the row starts at its operation cell, by Shift+Tab at its text.
  if (event->reason() == Qt::TabFocusReason && col_ != 1) MoveTo(1, row_);
  else if (event->reason() == Qt::BacktabFocusReason && col_ != 2) MoveTo(2, row_);
  viewport()->update();
  // After the focus event of the grid itself, which the widget sends once this returns.
  QMetaObject::invokeMethod(
      this, [this] { NotifyCurrentCell(this, row_ - 1, col_); }, Qt::QueuedConnection);
}

void TsDrawGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // Takes the highlight off the current cell, which is drawn only with the focus or an open
  // editor.
  viewport()->update();
}

}  // namespace banvero
