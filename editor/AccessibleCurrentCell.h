#pragma once
// Tells a screen reader which cell of a hand-painted table is current. The
// widget paints the current cell itself, so no focus event reaches the
// reader when the cell moves; this sends the one the platform reads: the
// table's active descendant, and the cell's focus while the widget has the
// keyboard (on Linux only the focus event reaches AT-SPI).
class QWidget;

namespace banvero {

// `row` and `column` are the table's (0-based, as its cellAt takes them).
// Nothing is sent while no assistive tool listens.
void NotifyCurrentCell(QWidget* table, int row, int column);

}  // namespace banvero
