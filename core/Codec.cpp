/*
 * Translates between a list of commands and the byte stream used by boards and string files. A
 * command is a zero byte, a device byte and its parameter, which runs up to the next zero byte;
 * bytes without such a lead are a running string, and two zero bytes end the stream. Encoding
 * fetches commands through a callback and appends them. Decoding cuts the stream at its zero bytes
 * and passes the pieces through EmitRun to a CommandEmitter, which merges delays and calls back
 * for each command. Files also carry a library marker after the end.
 */
#include "Codec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "CommandCatalogue.h"
#include "FileIO.h"

namespace banvero {

namespace {

// Zero is stored as 0x80, because a zero byte would read as the lead of a command. Clamping to
// -127..127 keeps 0x80 free for that: -5 becomes 251, and -128 becomes -127, stored as 129.
std::uint8_t SignedByte(long value) {
  value = std::clamp(value, -127L, 127L);
  if (value == 0) return 0x80;
  return static_cast<std::uint8_t>(value > 0 ? value : 256 + value);
}

// The reverse of SignedByte: 251 reads as "-5" and 0x80 as "0". A missing parameter also reads as
// "0".
std::string SignedByteText(std::string_view text) {
  if (text.size() != 1) return "0";
  const int b = static_cast<std::uint8_t>(text[0]);
  if (b == 0x80) return "0";
  return std::to_string(b > 0x80 ? b - 256 : b);
}

void AppendCommand(TByteStream& stream, int library, int symbolsPerLine, TDeviceByteFunc deviceByte,
                   std::uint8_t code, const std::string& text) {
  const std::uint8_t d = deviceByte(library, code);
  // With a device byte of 0 or 255 no lead is written and the text goes out bare.
  if (d != 0 && d != 255) {
    stream.push_back(0x00);
    stream.push_back(d);
  }
  // A delay has no parameter, so its count is written as repeated leads: "3" gives the pair three
  // times, the first of them above. Text that is no number, or is below 1, counts as 1.
  if (d == kDelayCode) {
    long repeat = 1;
    if (!ParseStreamInteger(text, repeat) || repeat < 1) repeat = 1;
    repeat = std::min<long>(repeat, kMaxDelayRepeat);
    for (long i = 1; i < repeat; ++i) {
      stream.push_back(0x00);
      stream.push_back(d);
    }
    return;
  }
  if (IsSignedByteCode(d)) {
    long value = 0;
    if (!ParseStreamInteger(text, value)) value = 0;
    stream.push_back(SignedByte(value));
    return;
  }
  // A zero byte inside a parameter would read as a command lead byte on the
  // board and in the file, so a text holding one (typed or pasted) leaves it out.
  std::size_t written = 0;
  for (const char c : text) {
    if (c == '\0') continue;
    stream.push_back(static_cast<std::uint8_t>(c));
    ++written;
  }
  // A parameter as wide as the line is filled up with spaces: at 16 symbols "ABC" gets 13 of them.
  // A longer text is not cut here.
  if (ParamLength(code, symbolsPerLine) == symbolsPerLine) {
    for (; written < static_cast<std::size_t>(std::max(symbolsPerLine, 0)); ++written) stream.push_back(0x20);
  }
}

// The stateful part of decoding: the pending delay and the delivery of commands.
// Texts arrive as views into the stream and go out through one reused string,
// so decoding allocates nothing per command once that string has grown.
// Each command comes with the stream offset it starts at, which a caller may
// collect to tell which written command a decoded one came from.
class CommandEmitter {
 public:
  CommandEmitter(TContext context, TAddCommandFunc addCommand, std::vector<std::size_t>* offsets)
      : context_(context), addCommand_(addCommand), offsets_(offsets) {}

  // Consecutive delays are counted instead of delivered, and the next other code releases them as
  // one. Three delays before a text arrive as one delay with the text "3" and the offset of the
  // first, followed by the text.
  void Emit(int code, std::string_view text, std::size_t offset) {
    if (pendingDelay_ > 0) {
      if (code == kDelayCode) {
        ++pendingDelay_;
        return;
      }
      Deliver(kDelayCode, std::to_string(pendingDelay_), pendingOffset_);
      pendingDelay_ = 0;
    } else if (code == kDelayCode) {
      pendingDelay_ = 1;
      pendingOffset_ = offset;
      return;
    }
    // Code 0 exists just to release a waiting delay; it is not a command itself.
    if (code == 0) return;
    if (IsSignedByteCode(code))
      Deliver(code, SignedByteText(text), offset);
    else
      Deliver(code, text, offset);
  }

  // Has to be called after the last command, or delays at the end of a stream would be lost.
  void Flush() { Emit(0, {}, 0); }

 private:
  void Deliver(int code, std::string_view text, std::size_t offset) {
    // Without a callback the offset is skipped too, so the offsets match the delivered commands
    // one to one.
    if (addCommand_ == nullptr) return;
    text_.assign(text.data(), text.size());
    addCommand_(context_, static_cast<std::uint8_t>(code), text_);
    if (offsets_ != nullptr) offsets_->push_back(offset);
  }

  TContext context_;
  TAddCommandFunc addCommand_;
  std::vector<std::size_t>* offsets_;
  // Number of delays in a row not delivered yet; 0 means none is waiting and pendingOffset_ has no
  // meaning.
  long pendingDelay_ = 0;
  std::size_t pendingOffset_ = 0;
  std::string text_;
};

// `lead` is where the command starts (its zero byte, or the run itself for a
// running string) and `runStart` where its parameter bytes start.
void EmitRun(CommandEmitter& emitter, int code, std::string_view run, int symbolsPerLine, std::size_t lead,
             std::size_t runStart) {
  // A delay takes no text, so bytes after it become a running string with an offset of its own.
  if (code == kDelayCode) {
    emitter.Emit(kDelayCode, {}, lead);
    emitter.Flush();
    emitter.Emit(kRunningString, run, runStart);
    return;
  }
  if (IsSignedByteCode(code)) {
    // One byte is the value and the rest is a running string: after the lead, 05 41 42 gives the
    // value 5 and then "AB".
    emitter.Emit(code, run.substr(0, 1), lead);
    if (run.size() > 1) emitter.Emit(kRunningString, run.substr(1), runStart + 1);
    return;
  }
  const std::size_t width = static_cast<std::size_t>(std::max(symbolsPerLine, 0));
  // Passes at most once, because the rest becomes a running string, which is not split. At a width
  // of 16, a run of 40 bytes gives the command 16 and one running string 24.
  while (run.size() > width && code != kRunningString) {
    emitter.Emit(code, run.substr(0, width), lead);
    run.remove_prefix(width);
    runStart += width;
    lead = runStart;
    code = kRunningString;
  }
  emitter.Emit(code, run, lead);
}

bool IsTrimmed(unsigned char c) { return c <= 0x20; }

// For each library, the command code of each device byte (0: none), built once.
const std::array<std::array<int, 256>, kLibraryCount>& CodeOfByteTables() {
  static const auto tables = [] {
    std::array<std::array<int, 256>, kLibraryCount> all{};
    for (int library = 0; library < kLibraryCount; ++library)
      for (int code = 1; code <= 254; ++code) {
        const std::uint8_t d = DeviceByte(library, code);
        // Codes are tried in rising order, so if two share a device byte the higher one is what
        // decoding returns.
        if (d != 0) all[static_cast<std::size_t>(library)][d] = code;
      }
    return all;
  }();
  return tables;
}

}  // namespace

// Accepts an optional sign and decimal digits within the 32-bit signed range, after trimming
// spaces and control characters at both ends. On failure `value` is left as it was, which callers
// use to keep a default.
bool ParseStreamInteger(const std::string& text, long& value) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsTrimmed(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsTrimmed(static_cast<unsigned char>(text[end - 1]))) --end;
  if (begin == end) return false;
  bool negative = false;
  if (text[begin] == '+' || text[begin] == '-') {
    negative = text[begin] == '-';
    ++begin;
  }
  if (begin == end) return false;
  long long result = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
    // Stops before the sum can overflow, yet lets 2147483648 through, since with a minus sign it
    // is valid; the check after the loop refuses it without one.
    if (result > 2147483648LL) return false;
  }
  if (negative) result = -result;
  if (result > 2147483647LL || result < -2147483648LL) return false;
  value = static_cast<long>(result);
  return true;
}

// Appends to whatever `stream` already holds. The size limit counts just the bytes added here, and
// going over it takes them all back.
int EncodeCommands(TContext context, int library, int count, int symbolsPerLine, TDeviceByteFunc deviceByte,
                   TGetCommandFunc getCommand, TByteStream& stream) {
  if (getCommand == nullptr || deviceByte == nullptr) return kCodecCannotOpen;
  const std::size_t start = stream.size();
  std::string text;  // reused, so a getter that assigns into it allocates only to grow
  for (int index = 0; index < count; ++index) {
    std::uint8_t code = 0;
    text.clear();
    getCommand(context, index, code, text);
    AppendCommand(stream, library, symbolsPerLine, deviceByte, code, text);
    if (stream.size() - start > kMaxEncodedStream) {
      stream.resize(start);
      return kCodecCannotOpen;
    }
  }
  // The end marker. It cannot be mistaken for a command, because AppendCommand does not write a
  // lead with device byte 0.
  stream.push_back(0x00);
  stream.push_back(0x00);
  return kCodecOk;
}

// Commands are delivered while the stream is read, so a bad format result may follow commands the
// caller has already received.
int DecodeCommandStream(TContext context, int library, const std::uint8_t* data, std::size_t size,
                        TAddCommandFunc addCommand, int symbolsPerLine, std::vector<std::size_t>* offsets) {
  if (!IsLibraryIndex(library)) return kCodecBadFormat;
  const std::array<int, 256>& codeOfByte = CodeOfByteTables()[static_cast<std::size_t>(library)];
  CommandEmitter emitter(context, addCommand, offsets);
  std::size_t pos = 0;
  // Takes the bytes from `start` up to the next zero byte, or to the end of the data, and moves
  // `pos` there.
  const auto collectRun = [&](std::size_t start) {
    const void* zero = std::memchr(data + start, 0x00, size - start);
    const std::size_t end = zero != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : size;
    pos = end;
    return std::string_view(reinterpret_cast<const char*>(data + start), end - start);
  };
  int result = kCodecOk;
  while (pos < size) {
    if (data[pos] != 0x00) {
      const std::size_t start = pos;
      EmitRun(emitter, kRunningString, collectRun(start), symbolsPerLine, start, start);
      continue;
    }
    const std::size_t lead = pos;
    ++pos;
    // A single zero as the last byte ends the stream as well. Whatever follows the marker, such as
    // the library marker of a file, is not decoded.
    if (pos >= size || data[pos] == 0x00) break;  // end marker
    const int code = codeOfByte[data[pos++]];
    // An unknown device byte stops decoding, since the meaning of what follows is unclear; a
    // waiting delay is still delivered by the Flush below.
    if (code == 0) {
      result = kCodecBadFormat;
      break;
    }
    // No parameter is taken if the command has none or the next zero byte follows at once. Bytes
    // after a command without a parameter are picked up by the next pass as a running string.
    if (ParamLength(code, symbolsPerLine) == 0 || pos >= size || data[pos] == 0x00) {
      emitter.Emit(code, {}, lead);
      continue;
    }
    const std::size_t start = pos;
    EmitRun(emitter, code, collectRun(start), symbolsPerLine, lead, start);
  }
  emitter.Flush();
  return result;
}

long FindLibraryMarkerIn(const std::uint8_t* data, std::size_t size) {
  // Written as p + 3 < size because size - 3 would wrap round for data shorter than three bytes.
  for (std::size_t p = 0; p + 3 < size; ++p) {
    if (data[p] == 0x00 && data[p + 1] == 0x00 && data[p + 2] == kLibraryMarker && data[p + 3] < kLibraryCount)
      return static_cast<long>(p);
  }
  return -1;
}

// True means the file names a library other than the one passed in, and `library` now holds it.
// False covers the same library, no marker and an unreadable file alike, with `library` unchanged.
bool FindLibraryMarker(const std::string& fileName, int& library) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"), std::fclose);
  if (!file) return false;
  // Scan in blocks, carrying the last three bytes so a marker across a block edge is found.
  // Only as far as a loadable file reaches: a device or a pipe that never ends must not hang the caller.
  std::vector<std::uint8_t> buffer(65536 + 3);
  std::size_t carried = 0;
  std::size_t left = kMaxStringFileSize;
  for (;;) {
    const std::size_t want = std::min(buffer.size() - carried, left);
    const std::size_t got = want == 0 ? 0 : std::fread(buffer.data() + carried, 1, want, file.get());
    if (got == 0) return false;
    left -= got;
    const std::size_t filled = carried + got;
    const long found = FindLibraryMarkerIn(buffer.data(), filled);
    if (found >= 0) {
      const int index = buffer[found + 3];
      const bool changed = index != library;
      library = index;
      return changed;
    }
    // The marker has four bytes, so three are enough to complete one cut by the block edge, and
    // too few to hold a whole one.
    carried = std::min<std::size_t>(3, filled);
    std::copy(buffer.begin() + (filled - carried), buffer.begin() + filled, buffer.begin());
  }
}

int LoadStringFile(TContext context, int library, const std::string& fileName, TAddCommandFunc addCommand,
                   int symbolsPerLine) {
  if (!IsLibraryIndex(library)) return kCodecBadFormat;
  std::vector<std::uint8_t> bytes;
  switch (ReadWholeFile(fileName, kMaxStringFileSize, bytes)) {
    case TReadResult::CannotOpen: return kCodecCannotOpen;
    // A file over the size limit counts as a bad format, not as one that cannot be opened.
    case TReadResult::TooLarge: return kCodecBadFormat;
    case TReadResult::Ok: break;
  }
  return DecodeCommandStream(context, library, bytes.data(), bytes.size(), addCommand, symbolsPerLine);
}

// Has to follow EncodeCommands directly: its two closing zeros are the first half of the four-byte
// marker FindLibraryMarkerIn looks for.
void EndStringFile(TByteStream& stream, int library) {
  stream.push_back(kLibraryMarker);
  stream.push_back(static_cast<std::uint8_t>(library));
}

int SaveStringFile(TContext context, int library, const std::string& fileName, int symbolsPerLine,
                   TDeviceByteFunc deviceByte, TGetCommandFunc getCommand, int count) {
  TByteStream stream;
  // The whole stream is built in memory first, so an encoding failure returns before the file is
  // touched.
  if (EncodeCommands(context, library, count, symbolsPerLine, deviceByte, getCommand, stream) != kCodecOk)
    return kCodecCannotOpen;
  EndStringFile(stream, library);
  return WriteFileAtomically(fileName, stream.data(), stream.size()) ? kCodecOk : kCodecCannotOpen;
}

}  // namespace banvero
