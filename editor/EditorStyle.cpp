#include "editor/EditorStyle.h"

#include <QApplication>
#include <QStyleFactory>

#include "editor/ResourceIcon.h"

namespace banvero {

QIcon TEditorStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  if (icon == SP_ToolBarHorizontalExtensionButton) return ResourceIcon(QStringLiteral("more-h"));
  if (icon == SP_ToolBarVerticalExtensionButton) return ResourceIcon(QStringLiteral("more-v"));
  return QProxyStyle::standardIcon(icon, option, widget);
}

void InstallEditorStyle() {
  QStyle* current = QApplication::style();
  if (current == nullptr || qobject_cast<TEditorStyle*>(current) != nullptr) return;
  // A fresh instance of the same style: the application deletes the one it replaces.
  QStyle* base = QStyleFactory::create(current->name());
  if (base == nullptr) return;  // a style we cannot make again stays as it is
  QApplication::setStyle(new TEditorStyle(base));
}

}  // namespace banvero
