// The date and time separators of the user's regional settings on Windows:
// the first punctuation in the short date and the time formats.
#include "shell/LocalSeparators.h"

#include <windows.h>

namespace banvero {

namespace {

bool IsAsciiPunctuation(wchar_t c) {
  return c > L' ' && c < 0x7F && !((c >= L'0' && c <= L'9') || ((c | 0x20) >= L'a' && (c | 0x20) <= L'z'));
}

// Quoted literals ('...') in a format are text, not separators.
char SeparatorOfFormat(LCTYPE item, char fallback) {
  wchar_t format[128] = {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, format, 128) <= 0) return fallback;
  bool quoted = false;
  for (const wchar_t* c = format; *c != L'\0'; ++c) {
    if (*c == L'\'') {
      quoted = !quoted;
    } else if (!quoted && IsAsciiPunctuation(*c)) {
      return static_cast<char>(*c);
    }
  }
  return fallback;
}

}  // namespace

char LocalDateSeparator() { return SeparatorOfFormat(LOCALE_SSHORTDATE, '/'); }

char LocalTimeSeparator() { return SeparatorOfFormat(LOCALE_STIMEFORMAT, ':'); }

}  // namespace banvero
