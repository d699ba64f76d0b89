#include "shell/LocalSeparators.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

namespace banvero {

namespace {

bool IsAsciiPunctuation(char c) { return c > ' ' && c < 0x7F && !((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')); }

// The first character between two conversions of a strftime format, e.g.
// '.' in "%d.%m.%Y"; the fallback when the format has none.
char SeparatorOf(std::string_view format, char fallback) {
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    std::size_t next = i + 2;
    if (next < format.size() && IsAsciiPunctuation(format[next]) && format[next] != '%') return format[next];
    i = next - 1;
  }
  return fallback;
}

char SeparatorOfLocale(nl_item item, char fallback) {
  const locale_t locale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return fallback;
  const char* format = ::nl_langinfo_l(item, locale);
  const char separator = format != nullptr ? SeparatorOf(format, fallback) : fallback;
  ::freelocale(locale);
  return separator;
}

}  // namespace

char LocalDateSeparator() { return SeparatorOfLocale(D_FMT, '/'); }

char LocalTimeSeparator() { return SeparatorOfLocale(T_FMT, ':'); }

}  // namespace banvero
