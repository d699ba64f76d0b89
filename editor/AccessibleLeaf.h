#pragma once
// A part of a hand-painted widget that a screen reader sees as one item with
// no children and no object of its own (a grid cell, a status panel); the
// parts fill in what they are and what they show.
#include <QAccessibleInterface>

namespace banvero {

class TAccessibleLeaf : public QAccessibleInterface {
 public:
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
};

}  // namespace banvero
