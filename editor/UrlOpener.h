#pragma once
// Hands web and mail addresses to the desktop. Tests replace the opener to
// see the address instead of starting a browser or a mail program.
#include <QUrl>
#include <functional>

namespace banvero {

using TUrlOpener = std::function<void(const QUrl& url)>;

// The result of the desktop is ignored: without a mail program nothing happens.
void OpenExternalUrl(const QUrl& url);
// nullptr (an empty function) restores the desktop's opener.
void SetUrlOpener(TUrlOpener opener);

}  // namespace banvero
