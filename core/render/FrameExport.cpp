/*
 * Writes a player's frames as one animated GIF or as numbered PNG files. Both ways go through the
 * same steps: the player gives a dot frame, RasterizeFrame turns it into palette indexes, and an
 * encoder packs those in memory before anything is written to disk. The GIF path also joins equal
 * frames and stores just the changed rectangle of each new picture.
 */
#include "FrameExport.h"

#include <gif_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "RenderTiming.h"
#include "core/FileIO.h"
#include "core/RegularFile.h"

namespace banvero::render {

namespace {

// GIF delays are in hundredths of a second.
constexpr int kFrameCentiseconds = 100 / kFrameRate;
// The delay field of a GIF picture has 16 bits.
constexpr int kMaxGifDelay = 65535;

// The library's output callback. It treats a count other than the given length as a write error,
// so the full length is returned.
int AppendToBuffer(GifFileType* gif, const GifByteType* data, int length) {
  auto* buffer = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  buffer->insert(buffer->end(), data, data + length);
  return length;
}

// Writes GIF pictures into memory; the file is written once at the end.
class TGifEncoder {
 public:
  TGifEncoder(int width, int height) : width_(width), height_(height) {
    int error = 0;
    // The library keeps the address of bytes_ for its callback, so the encoder must stay where it
    // is; copying is disabled below.
    gif_ = EGifOpen(&bytes_, &AppendToBuffer, &error);
    if (gif_ == nullptr) return;
    ColorMapObject* map = GifMakeMapObject(8, nullptr);
    if (map == nullptr) {
      Fail();
      return;
    }
    for (int i = 0; i < 8; ++i) {
      // A GIF colour table has a power of two as its size, so entries beyond the LED palette
      // repeat colour 0.
      const TRgb rgb = LedPalette()[static_cast<std::size_t>(i < kPaletteSize ? i : 0)];
      map->Colors[i] = {rgb.r, rgb.g, rgb.b};
    }
    EGifSetGifVersion(gif_, true);
    const bool described = EGifPutScreenDesc(gif_, width, height, 8, kPixelBoard, map) == GIF_OK;
    // The library makes its own copy of the map, so this one is freed whether or not the call
    // worked.
    GifFreeMapObject(map);
    if (!described || !PutLoopForever()) Fail();
  }
  ~TGifEncoder() {
    // Closes an encoder that was abandoned before Finish. Finish and Fail both reset gif_, which
    // prevents a second close.
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  }
  TGifEncoder(const TGifEncoder&) = delete;
  TGifEncoder& operator=(const TGifEncoder&) = delete;

  bool Ok() const { return gif_ != nullptr; }

  // Writes the part of `raster` that differs from the picture shown before it;
  // each picture stays in place under the next (no disposal), so the viewer
  // shows the whole frame while the encoder packs only what changed.
  bool Put(const TRaster& raster, int centiseconds) {
    if (gif_ == nullptr) return false;
    const TRect rect = ChangedRect(raster);
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, centiseconds, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK ||
        EGifPutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, false, nullptr) != GIF_OK)
      return Fail();
    std::vector<GifPixelType> row(static_cast<std::size_t>(rect.width));
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
      // Each line is copied out because EGifPutLine wants a writable row, and the raster is const.
      std::memcpy(row.data(), raster.pixels.data() + static_cast<std::size_t>(y) * width_ + rect.left, row.size());
      if (EGifPutLine(gif_, row.data(), rect.width) != GIF_OK) return Fail();
    }
    // Updated after the whole picture went out, as the next rectangle is measured against what the
    // viewer really shows.
    shown_ = raster.pixels;
    return true;
  }

  bool Finish(std::vector<std::uint8_t>& out) {
    if (gif_ == nullptr) return false;
    // Closing writes the end mark of the GIF, so the bytes are complete, and handed over, only
    // after it succeeds.
    const bool closed = EGifCloseFile(gif_, nullptr) == GIF_OK;
    gif_ = nullptr;
    if (closed) out = std::move(bytes_);
    return closed;
  }

 private:
  struct TRect {
    int left, top, width, height;
  };

  // The smallest rectangle holding every pixel that differs from the picture
  // shown; the whole picture first, one pixel when nothing changed (a long
  // still frame split at the largest delay).
  TRect ChangedRect(const TRaster& raster) const {
    if (shown_.empty() || shown_.size() != raster.pixels.size()) return {0, 0, width_, height_};
    int left = width_, right = -1, top = height_, bottom = -1;
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* now = raster.pixels.data() + static_cast<std::size_t>(y) * width_;
      const std::uint8_t* before = shown_.data() + static_cast<std::size_t>(y) * width_;
      if (std::memcmp(now, before, static_cast<std::size_t>(width_)) == 0) continue;
      // The row is known to differ somewhere, which is what stops both searches before they leave
      // it.
      int first = 0;
      while (now[first] == before[first]) ++first;
      int last = width_ - 1;
      while (now[last] == before[last]) --last;
      left = std::min(left, first);
      right = std::max(right, last);
      top = std::min(top, y);
      bottom = y;
    }
    if (bottom < 0) return {0, 0, 1, 1};
    // The edges are inclusive: left 3 and right 5 make a width of 3.
    return {left, top, right - left + 1, bottom - top + 1};
  }

  bool PutLoopForever() {
    static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // Sub-block number 1 followed by a 16-bit repeat count, where 0 means without end.
    static const GifByteType kLoop[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif_, sizeof kApplication, kApplication) == GIF_OK &&
           EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif_) == GIF_OK;
  }
  // Closes the encoder for good and returns false, so callers can return its result directly. Ok
  // and later calls of Put then report the failure too.
  bool Fail() {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
    gif_ = nullptr;
    return false;
  }

  int width_;
  int height_;
  GifFileType* gif_ = nullptr;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> shown_;  // the picture the viewer shows so far
};

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Writes length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data, which is why start is taken after the length.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const TRaster& raster) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(raster.width));
  PutBigEndian(header, static_cast<std::uint32_t>(raster.height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit palette indexes, no interlace
  PutChunk(png, "IHDR", header);
  std::vector<std::uint8_t> palette;
  for (const TRgb& rgb : LedPalette()) palette.insert(palette.end(), {rgb.r, rgb.g, rgb.b});
  PutChunk(png, "PLTE", palette);
  std::vector<std::uint8_t> rows;
  rows.reserve(static_cast<std::size_t>(raster.width + 1) * raster.height);
  for (int y = 0; y < raster.height; ++y) {
    rows.push_back(0);  // filter: none
    const auto begin = raster.pixels.begin() + static_cast<std::ptrdiff_t>(y) * raster.width;
    rows.insert(rows.end(), begin, begin + raster.width);
  }
  // compressBound gives the largest possible size; compress2 replaces it with the real one, and
  // the buffer is cut to that.
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  // An empty result stands for failure, and WritePngFrames checks for it.
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK) return {};
  packed.resize(packedSize);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

bool WriteAnimatedGif(const std::string& path, const TBoardPlayer& player, long long frames, int scale,
                      std::string& error) {
  scale = std::clamp(scale, kMinScale, kMaxScale);
  TGifEncoder encoder(player.Width() * scale, player.Height() * scale);
  if (!encoder.Ok()) {
    error = "cannot start the GIF picture";
    return false;
  }
  // The picture not yet written. Its delay is known only when a different frame arrives, so output
  // runs one picture behind: at 4 hundredths per frame, A A B would be written as A with 8 and B
  // with 4.
  TDotMatrix pending = player.Frame(0);
  int delay = 0;
  for (long long i = 0; i < frames; ++i) {
    TDotMatrix frame = player.Frame(i);
    // A still picture is also written when one more frame would exceed the largest delay; it then
    // continues as another picture with the same content.
    if (i > 0 && (!(frame == pending) || delay + kFrameCentiseconds > kMaxGifDelay)) {
      if (!encoder.Put(RasterizeFrame(pending, scale), delay)) {
        error = "cannot encode the GIF picture";
        return false;
      }
      delay = 0;
    }
    pending = std::move(frame);
    delay += kFrameCentiseconds;
  }
  // The last picture has no successor to push it out of the loop.
  if (frames > 0 && !encoder.Put(RasterizeFrame(pending, scale), delay)) {
    error = "cannot encode the GIF picture";
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!encoder.Finish(bytes)) {
    error = "cannot finish the GIF picture";
    return false;
  }
  if (!WriteFileAtomically(path, bytes.data(), bytes.size())) {
    error = CannotWriteText(path);
    return false;
  }
  return true;
}

std::string PngFrameName(long long frame) {
  char name[32];
  // Five digits with leading zeros, as in frame-00007.png, keep the files in playing order when
  // sorted by name, up to frame 99999.
  std::snprintf(name, sizeof name, "frame-%05lld.png", frame);
  return name;
}

bool WritePngFrames(const std::string& folder, const TBoardPlayer& player, long long frames, int scale,
                    std::string& error) {
  std::error_code fault;
  std::filesystem::create_directories(folder, fault);
  // The outcome is judged by whether the folder is there, so the error code from creating it is
  // not examined.
  if (!std::filesystem::is_directory(folder)) {
    error = "cannot create the folder " + folder;
    return false;
  }
  for (long long i = 0; i < frames; ++i) {
    const std::vector<std::uint8_t> png = EncodePng(RasterizeFrame(player.Frame(i), scale));
    const std::string path = (std::filesystem::path(folder) / PngFrameName(i)).string();
    // Stops at the first frame that fails; the files written before it stay in the folder.
    if (png.empty() || !WriteFileAtomically(path, png.data(), png.size(), false)) {
      error = CannotWriteText(path);
      return false;
    }
  }
  // One flush for the whole sequence instead of one wait for the disk per frame.
  if (!FlushFileSystemOf(folder)) {
    error = "cannot write " + folder;
    return false;
  }
  return true;
}

}  // namespace banvero::render
