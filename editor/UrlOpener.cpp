/*
 * Sends an address to the replacement opener if one is set, otherwise to the platform's own.
 */
#include "editor/UrlOpener.h"

#include <QDesktopServices>
#include <QDir>

#ifdef _WIN32
#include "shell/win32/ShellOpen.h"
#endif

namespace banvero {

namespace {
// Built on first use, so an opener can be set even during static initialisation.
TUrlOpener& Opener() {
  static TUrlOpener opener;
  return opener;
}
}  // namespace

TUrlOpenResult OpenExternalUrl(const QUrl& url) {
  if (Opener()) return Opener()(url);
#ifdef _WIN32
  // The shell's own open verb, which refuses programs and scripts.
  const TShellOpenResult result = ShellOpen(
      url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()).toStdString() : url.toString().toStdString());
  return {result.opened, result.reason};
#else
  // Qt reports only success or failure, so the reason stays empty.
  return {QDesktopServices::openUrl(url), {}};
#endif
}

void SetUrlOpener(TUrlOpener opener) { Opener() = std::move(opener); }

}  // namespace banvero
