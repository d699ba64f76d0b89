#pragma once
// The application's style with the few standard icons the main window asks
// for while it is built (the menu bar's and the tool bar's "more" buttons)
// served from the compiled-in icons. The platform style would read them as
// image files, and the first image read loads every image-format plug-in:
// a cost the start would pay before the window can paint.
#include <QProxyStyle>

namespace banvero {

class TEditorStyle : public QProxyStyle {
  Q_OBJECT

 public:
  using QProxyStyle::QProxyStyle;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

// Puts TEditorStyle over the application's current style, once per process.
void InstallEditorStyle();

}  // namespace banvero
