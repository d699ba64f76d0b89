#pragma once
// Hands web and mail addresses to the desktop. Tests replace the opener to
// see the address instead of starting a browser or a mail program.
#include <QUrl>
#include <functional>
#include <string>

namespace banvero {

struct TUrlOpenResult {
  bool opened = false;
  std::string reason;  // for the user when not opened; may be empty
};

using TUrlOpener = std::function<TUrlOpenResult(const QUrl& url)>;

// Whether the desktop took the link. Without a program for it (no desktop
// opener, no mail program) the result says so; the caller tells the user.
TUrlOpenResult OpenExternalUrl(const QUrl& url);
// nullptr (an empty function) restores the desktop's opener.
void SetUrlOpener(TUrlOpener opener);

}  // namespace banvero
