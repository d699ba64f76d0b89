/*
 * Converts the table header and the file entries between their structs and their bytes on the
 * chip. Decode and Encode use the same fixed offsets, so a field moved in one must move in the
 * other. Values are put together byte by byte, which keeps the layout independent of the host's
 * byte order and alignment. Decoding judges nothing: signature, ranges and links are left to the
 * callers.
 */
#include "flash/FileEntry.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace banvero {

namespace {

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::uint8_t kSignature[4] = {'S', 'H', 'C', 'M'};

}  // namespace

// The first page and offset stay 0, which means an empty list.
TTableHeader TTableHeader::Fresh() {
  TTableHeader header;
  std::copy(std::begin(kSignature), std::end(kSignature), header.Signature.begin());
  header.State = kTableFormatted;
  return header;
}

TTableHeader TTableHeader::Decode(const std::uint8_t* bytes, std::size_t size) {
  TTableHeader header;
  if (size < static_cast<std::size_t>(kTableHeaderSize)) return header;
  std::copy_n(bytes, 4, header.Signature.begin());
  header.State = bytes[4];
  // The fields sit at the odd offsets 5 and 7, so they cannot be read through a 16-bit pointer.
  header.FirstPage = Get16(bytes + 5);
  header.FirstOffset = Get16(bytes + 7);
  return header;
}

std::array<std::uint8_t, kTableHeaderSize> TTableHeader::Encode() const {
  std::array<std::uint8_t, kTableHeaderSize> out{};
  std::copy(Signature.begin(), Signature.end(), out.begin());
  out[4] = State;
  Put16(out.data() + 5, FirstPage);
  Put16(out.data() + 7, FirstOffset);
  return out;
}

bool TTableHeader::HasSignature() const { return std::equal(Signature.begin(), Signature.end(), kSignature); }

TFileEntry TFileEntry::Decode(const std::uint8_t* bytes, std::size_t size) {
  std::uint8_t raw[kFileEntrySize];
  // The filler then decodes as size -1 and link page 65535, values that the chain check rejects.
  std::memset(raw, 0xFF, sizeof raw);  // a short read looks like erased flash
  std::memcpy(raw, bytes, std::min(size, sizeof raw));
  TFileEntry entry;
  std::copy_n(raw, kEntryNameSize, entry.Name.begin());
  entry.Size = static_cast<std::int32_t>(Get32(raw + 12));
  const std::uint64_t stampBits = static_cast<std::uint64_t>(Get32(raw + 16)) |
                                  (static_cast<std::uint64_t>(Get32(raw + 20)) << 32);
  entry.Stamp = std::bit_cast<double>(stampBits);
  // The entry search reads offsets 24 and 26 straight from the image, so it depends on this layout
  // too.
  entry.DataPage = Get16(raw + 24);
  entry.DataOffset = Get16(raw + 26);
  entry.Crc = Get16(raw + 28);
  entry.NextPage = Get16(raw + 30);
  entry.NextOffset = Get16(raw + 32);
  return entry;
}

std::array<std::uint8_t, kFileEntrySize> TFileEntry::Encode() const {
  std::array<std::uint8_t, kFileEntrySize> out{};
  std::copy(Name.begin(), Name.end(), out.begin());
  Put32(out.data() + 12, static_cast<std::uint32_t>(Size));
  const auto stampBits = std::bit_cast<std::uint64_t>(Stamp);
  Put32(out.data() + 16, static_cast<std::uint32_t>(stampBits));
  Put32(out.data() + 20, static_cast<std::uint32_t>(stampBits >> 32));
  Put16(out.data() + 24, DataPage);
  Put16(out.data() + 26, DataOffset);
  Put16(out.data() + 28, Crc);
  Put16(out.data() + 30, NextPage);
  Put16(out.data() + 32, NextOffset);
  return out;
}

std::string TFileEntry::NameBytes() const {
  // A 12-byte name fills the field and has no zero; the search then ends at the field's end and
  // the whole name is returned.
  const auto end = std::find(Name.begin(), Name.end(), 0);
  return std::string(Name.begin(), end);
}

void TFileEntry::SetName(const std::string& bytes) {
  // Clearing first keeps the tail of a longer old name from showing behind a shorter new one.
  Name.fill(0);
  std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), kEntryNameSize), Name.begin());
}

}  // namespace banvero
