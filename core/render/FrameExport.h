#pragma once
// Board frames as pictures: each dot drawn as a round LED on a dark board,
// written as an animated GIF or as one PNG file per frame.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BoardPlayer.h"
#include "DotMatrix.h"

namespace banvero::render {

// Palette indexes of a picture.
inline constexpr std::uint8_t kPixelBoard = 0;
inline constexpr std::uint8_t kPixelUnlit = 1;
inline constexpr std::uint8_t kPixelRed = 2;
inline constexpr std::uint8_t kPixelGreen = 3;
inline constexpr std::uint8_t kPixelYellow = 4;
inline constexpr int kPaletteSize = 5;

struct TRgb {
  std::uint8_t r, g, b;
};
const std::array<TRgb, kPaletteSize>& LedPalette();

// The palette entry that shows a dot of the frame.
std::uint8_t PixelOf(std::uint8_t dot);

struct TRaster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // palette indexes, row by row
};

inline constexpr int kMinScale = 1;
inline constexpr int kMaxScale = 16;

// Each dot becomes a square of `scale` pixels holding a round LED.
TRaster RasterizeFrame(const TDotMatrix& frame, int scale);

// A palette PNG of the picture.
std::vector<std::uint8_t> EncodePng(const TRaster& raster);

// The first `frames` frames of the player as a looping animated GIF (runs of
// equal frames become one picture with a longer delay). The file is replaced
// only when the whole picture was written. False with `error` set on failure.
bool WriteAnimatedGif(const std::string& path, const TBoardPlayer& player, long long frames, int scale,
                      std::string& error);

// The first `frames` frames as DIR/frame-00000.png, frame-00001.png, ...;
// the folder is created when missing.
bool WritePngFrames(const std::string& folder, const TBoardPlayer& player, long long frames, int scale,
                    std::string& error);

// File name of one frame in a PNG folder.
std::string PngFrameName(long long frame);

}  // namespace banvero::render
