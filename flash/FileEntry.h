#pragma once
// The on-chip records of the file table, byte for byte (little-endian):
// the 9-byte table header at address 0 and the 34-byte entry in front of
// every stored file.
#include <array>
#include <cstdint>
#include <string>

namespace banvero {

inline constexpr int kTableHeaderSize = 9;
inline constexpr int kFileEntrySize = 34;
inline constexpr int kEntryNameSize = 12;
inline constexpr std::uint8_t kTableFormatted = 0x00;
inline constexpr std::uint8_t kTableBlank = 0xFF;

struct TTableHeader {
  std::array<std::uint8_t, 4> Signature{};  // "SHCM"
  std::uint8_t State = kTableBlank;         // 0 formatted, 0xFF blank, anything else invalid
  std::uint16_t FirstPage = 0;
  std::uint16_t FirstOffset = 0;

  static TTableHeader Fresh();
  // Bytes shorter than the header decode as a blank header without signature.
  static TTableHeader Decode(const std::uint8_t* bytes, std::size_t size);
  std::array<std::uint8_t, kTableHeaderSize> Encode() const;
  bool HasSignature() const;
};

struct TFileEntry {
  std::array<std::uint8_t, kEntryNameSize> Name{};  // Windows-1251 short name, zero-filled
  std::int32_t Size = 0;
  double Stamp = 0;  // days since 30 December 1899, local time
  std::uint16_t DataPage = 0;
  std::uint16_t DataOffset = 0;
  std::uint16_t Crc = 0;  // CRC-16/MODBUS of the data
  std::uint16_t NextPage = 0;
  std::uint16_t NextOffset = 0;

  static TFileEntry Decode(const std::uint8_t* bytes, std::size_t size);
  std::array<std::uint8_t, kFileEntrySize> Encode() const;

  // The stored name bytes up to the first zero byte (Windows-1251).
  std::string NameBytes() const;
  void SetName(const std::string& bytes);  // cut to 12 bytes
};

}  // namespace banvero
