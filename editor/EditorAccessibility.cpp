/*
 * Hooks a factory into Qt's accessibility, which asks it for an interface by class name and
 * object. A matching name is confirmed with a cast, and the new interface is bound to that widget.
 * Installing only registers the factory; interfaces are made when Qt asks for them.
 */
#include "editor/EditorAccessibility.h"

#include <QAccessible>

#include "editor/AccessibleGrid.h"
#include "editor/AccessibleStatusBar.h"
#include "editor/AccessibleSymbolGrid.h"
#include "editor/SelectUnit.h"
#include "editor/sGrids.h"
#include "editor/sStatusBar.h"

namespace banvero {

namespace {

// Asked for each class of an object's hierarchy: only the exact class gets ours.
QAccessibleInterface* EditorAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(TsDrawGrid::staticMetaObject.className())) {
    if (auto* grid = qobject_cast<TsDrawGrid*>(object)) return new TAccessibleGrid(grid);
  }
  if (className == QLatin1String(TSelectGrid::staticMetaObject.className())) {
    if (auto* grid = qobject_cast<TSelectGrid*>(object)) return new TAccessibleSymbolGrid(grid);
  }
  if (className == QLatin1String(TsStatusBar::staticMetaObject.className())) {
    if (auto* bar = qobject_cast<TsStatusBar*>(object)) return new TAccessibleStatusBar(bar);
  }
  // Null means no interface from here, and Qt goes on to its other factories.
  return nullptr;
}

}  // namespace

void InstallEditorAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&EditorAccessibleFactory);
}

}  // namespace banvero
