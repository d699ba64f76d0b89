/*
 * Connects the codec's callbacks to a vector. The context is the address of a CmdList, which
 * GetCmd reads by index and AddCmd appends to, so the list must outlive the codec call. Encode and
 * Decode take the text width from the library's geometry.
 */
#pragma once
// A plain list of commands that the codec reads from and delivers to.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/Codec.h"

namespace banvero::test {

struct Cmd {
  int code;
  std::string text;
  bool operator==(const Cmd&) const = default;
};

// Prints unreadable bytes as hex for failure messages. The unsigned loop variable keeps bytes from
// 0x80 up from turning negative in int(c).
inline std::ostream& operator<<(std::ostream& out, const Cmd& cmd) {
  out << "{" << cmd.code << ", \"";
  for (unsigned char c : cmd.text) {
    if (c >= 0x20 && c < 0x7F) out << c;
    else out << "\\x" << std::hex << int(c) << std::dec;
  }
  return out << "\"}";
}

using CmdList = std::vector<Cmd>;

// The index is not checked, so the count given to the encoder must not exceed the list size.
inline void GetCmd(TContext context, int index, std::uint8_t& code, std::string& text) {
  const auto& list = *reinterpret_cast<const CmdList*>(context);
  code = static_cast<std::uint8_t>(list[index].code);
  text = list[index].text;
}

inline void AddCmd(TContext context, std::uint8_t code, const std::string& text) {
  reinterpret_cast<CmdList*>(context)->push_back({code, text});
}

// Returns only the stream; a test that needs the result code calls EncodeCommands itself.
inline TByteStream Encode(int library, const CmdList& list) {
  TByteStream stream;
  EncodeCommands(reinterpret_cast<TContext>(&list), library, static_cast<int>(list.size()),
                 LibraryGeometry(library).symbols, &DeviceByte, &GetCmd, stream);
  return stream;
}

inline CmdList Decode(int library, const TByteStream& stream, int* result = nullptr) {
  CmdList out;
  const int r = DecodeCommandStream(reinterpret_cast<TContext>(&out), library, stream.data(), stream.size(), &AddCmd,
                                    LibraryGeometry(library).symbols);
  if (result) *result = r;
  return out;
}

inline TByteStream Stream(std::initializer_list<int> bytes) {
  TByteStream out;
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

}  // namespace banvero::test
