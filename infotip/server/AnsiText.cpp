/*
 * Converts text between UTF-16 and the ANSI code page, strictly for file names going in and into
 * caller-owned memory for text coming out. Both directions first ask for the length and then
 * convert, and both treat empty text as success.
 */
#include "AnsiText.h"

#include <climits>

namespace banvero::infotip {

bool WideToAnsiExactly(const wchar_t* wide, std::string& ansi) {
  ansi.clear();
  if (wide == nullptr || *wide == L'\0') return true;
  const UINT codePage = GetACP();
  // With UTF-8 as the ANSI code page every valid name converts; the used-default
  // flag is not allowed there, invalid surrogates are rejected instead.
  const bool utf8 = codePage == CP_UTF8;
  // Without WC_NO_BEST_FIT_CHARS a character could be replaced by a similar one without setting
  // the used-default flag, and the loss would go unnoticed.
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
  const int length = WideCharToMultiByte(codePage, flags, wide, -1, nullptr, 0, nullptr, usedDefaultOut);
  if (length <= 0 || usedDefault) return false;
  std::string converted(static_cast<std::size_t>(length), '\0');
  usedDefault = FALSE;
  // The result is built in a local string, so `ansi` is still empty if this second pass fails.
  if (WideCharToMultiByte(codePage, flags, wide, -1, converted.data(), length, nullptr, usedDefaultOut) != length ||
      usedDefault)
    return false;
  converted.resize(static_cast<std::size_t>(length) - 1);  // drop the terminating zero
  ansi = std::move(converted);
  return true;
}

wchar_t* AnsiToAllocatedWide(const std::string& text, IMalloc* allocator) {
  if (text.size() > static_cast<std::size_t>(INT_MAX / 2 - 1)) return nullptr;
  const int sourceLength = static_cast<int>(text.size());
  int wideLength = 0;
  // MultiByteToWideChar reports a length of 0 as an error, so empty text skips both calls and
  // becomes a single zero character.
  if (sourceLength > 0) {
    wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), sourceLength, nullptr, 0);
    if (wideLength <= 0) return nullptr;
  }
  const SIZE_T bytes = (static_cast<SIZE_T>(wideLength) + 1) * sizeof(wchar_t);
  void* memory = allocator != nullptr ? allocator->Alloc(bytes) : CoTaskMemAlloc(bytes);
  if (memory == nullptr) return nullptr;
  auto* wide = static_cast<wchar_t*>(memory);
  // On failure the block goes back to the allocator it came from. On success the caller owns it
  // and has to do the same.
  if (sourceLength > 0 && MultiByteToWideChar(CP_ACP, 0, text.data(), sourceLength, wide, wideLength) != wideLength) {
    if (allocator != nullptr)
      allocator->Free(memory);
    else
      CoTaskMemFree(memory);
    return nullptr;
  }
  wide[wideLength] = L'\0';
  return wide;
}

}  // namespace banvero::infotip
