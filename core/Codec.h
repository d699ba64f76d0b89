#pragma once
// The command stream and the string file: encoding a document, finding the
// library marker, loading and saving. The codec does not know the document:
// it reads and delivers commands through plain callbacks with a context value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DeviceLibrary.h"

namespace banvero {

using TContext = std::intptr_t;
using TByteStream = std::vector<std::uint8_t>;

// Delivers the code and the stored text (board code page) of command `index`.
using TGetCommandFunc = void (*)(TContext context, int index, std::uint8_t& code, std::string& text);
// Accepts one decoded command.
using TAddCommandFunc = void (*)(TContext context, std::uint8_t code, const std::string& text);

enum TCodecResult : int { kCodecOk = 0, kCodecCannotOpen = 1, kCodecBadFormat = 2 };

inline constexpr std::uint8_t kLibraryMarker = 0x4C;
// Largest file the loader decodes; a board holds a few kilobytes, so anything
// far beyond that is not a string file and must not exhaust memory.
inline constexpr std::size_t kMaxStringFileSize = 16u * 1024u * 1024u;
// Bounds on what the encoder writes, so a hostile text cannot exhaust memory.
// Any delay a loadable file can hold (one pair per two bytes) stays below the
// first bound, so every file that loads is written back unchanged.
inline constexpr long kMaxDelayRepeat = static_cast<long>(kMaxStringFileSize / 2);
inline constexpr std::size_t kMaxEncodedStream = 4 * kMaxStringFileSize;

// Appends the command stream; 1 when a getter is missing or the stream would
// exceed kMaxEncodedStream (then the stream is left as it was).
int EncodeCommands(TContext context, int library, int count, int symbolsPerLine, TDeviceByteFunc deviceByte,
                   TGetCommandFunc getCommand, TByteStream& stream);

// Decodes a command stream held in memory (the body of a string file). With
// `offsets`, each delivered command's start in `data` is appended to it.
int DecodeCommandStream(TContext context, int library, const std::uint8_t* data, std::size_t size,
                        TAddCommandFunc addCommand, int symbolsPerLine, std::vector<std::size_t>* offsets = nullptr);

// Position of the first library marker (00 00 4C index<=12) in the bytes, or -1.
long FindLibraryMarkerIn(const std::uint8_t* data, std::size_t size);

// Searches the file for the library marker; stores its index in `library` and
// returns whether it differs from the value on entry.
bool FindLibraryMarker(const std::string& fileName, int& library);

int LoadStringFile(TContext context, int library, const std::string& fileName, TAddCommandFunc addCommand,
                   int symbolsPerLine);

// Ends a command stream as a string file ends: the library marker after it.
void EndStringFile(TByteStream& stream, int library);

int SaveStringFile(TContext context, int library, const std::string& fileName, int symbolsPerLine,
                   TDeviceByteFunc deviceByte, TGetCommandFunc getCommand, int count);

// The integer text rules of the stream: leading and trailing blanks and control
// characters removed, optional sign, decimal digits, 32-bit range.
bool ParseStreamInteger(const std::string& text, long& value);

}  // namespace banvero
