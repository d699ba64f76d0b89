// The exports of BV_Preview.so: QueryVersion, StartPreview and StopPreview,
// called by the editor with C linkage. No exception leaves them.
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "PreviewWindow.h"
#include "core/PluginRecord.h"
#include "core/StrokeArray.h"

namespace {

using namespace banvero;

constexpr std::uint32_t kPreviewVersion = 3;
constexpr std::uint32_t kCommandNameFunctionId = 1;

using THostFunctionLookup = void* (*)(std::uint32_t id);

QPointer<preview::TPreviewWindow> g_window;

// The host's window, when the handle is one of this application's top-level
// widgets; any other value is not trusted as a pointer.
QWidget* HostWindow(void* handle) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget == handle) return widget;
  return QApplication::activeWindow();
}

std::vector<render::TBoardCommand> CommandsOf(const TStrokeArray& document) {
  std::vector<render::TBoardCommand> commands;
  for (int i = 0; i < document.Count(); ++i) commands.push_back({document.GetCode(i), document.GetStoredText(i)});
  return commands;
}

int RunPreview(void* handle, const TPluginRecord& record, THostFunctionLookup lookup) {
  const auto* document = static_cast<const TStrokeArray*>(record.Commands);
  if (document == nullptr || g_window != nullptr) return 0;
  // A host without a Qt application of its own still gets a window.
  std::unique_ptr<QApplication> ownApplication;
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "BV_Preview";
    static char* argv[] = {name, nullptr};
    ownApplication = std::make_unique<QApplication>(argc, argv);
  }
  const auto commandName =
      lookup != nullptr ? reinterpret_cast<preview::TCommandNameFunc>(lookup(kCommandNameFunctionId)) : nullptr;
  static const TFontStream font;
  auto player = std::make_unique<render::TBoardPlayer>(document->Library(), CommandsOf(*document), font,
                                                       render::LocalClock(std::time(nullptr)));
  preview::TPreviewWindow window(std::move(player), commandName, record.Language, HostWindow(handle));
  window.setModal(true);
  g_window = &window;
  window.exec();
  g_window = nullptr;
  return 1;
}

}  // namespace

extern "C" {

BANVERO_PLUGIN_EXPORT std::uint32_t QueryVersion() { return kPreviewVersion; }

BANVERO_PLUGIN_EXPORT std::int32_t StartPreview(void* window, TPluginRecord* record,
                                                                 THostFunctionLookup lookup) {
  if (record == nullptr) return 0;
  try {
    const TPluginRecord copy = *record;  // the host frees its record when this returns
    return RunPreview(window, copy, lookup);
  } catch (...) {
    g_window = nullptr;
    return 0;
  }
}

// Closes the preview window; 1 when there was one.
BANVERO_PLUGIN_EXPORT std::int32_t StopPreview() {
  if (g_window == nullptr) return 0;
  g_window->reject();
  return 1;
}
}
