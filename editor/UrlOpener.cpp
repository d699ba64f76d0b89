#include "editor/UrlOpener.h"

#include <QDesktopServices>
#include <QDir>

#ifdef _WIN32
#include "shell/win32/ShellOpen.h"
#endif

namespace banvero {

namespace {
TUrlOpener& Opener() {
  static TUrlOpener opener;
  return opener;
}
}  // namespace

void OpenExternalUrl(const QUrl& url) {
  if (Opener()) {
    Opener()(url);
    return;
  }
#ifdef _WIN32
  // The shell's own open verb, which refuses programs and scripts.
  ShellOpen(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()).toStdString() : url.toString().toStdString());
#else
  QDesktopServices::openUrl(url);
#endif
}

void SetUrlOpener(TUrlOpener opener) { Opener() = std::move(opener); }

}  // namespace banvero
