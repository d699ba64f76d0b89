// Frames as palette pictures: the LED colours and the rasterised board, shared
// by the windows that draw a board and by the file export.
#include <algorithm>

#include "FrameExport.h"

namespace banvero::render {

std::uint8_t PixelOf(std::uint8_t dot) {
  switch (dot) {
    case kDotRed: return kPixelRed;
    case kDotGreen: return kPixelGreen;
    case kDotYellow: return kPixelYellow;
    default: return kPixelUnlit;
  }
}

const std::array<TRgb, kPaletteSize>& LedPalette() {
  static const std::array<TRgb, kPaletteSize> palette{{
      {0x10, 0x10, 0x10},  // board
      {0x38, 0x18, 0x18},  // unlit LED
      {0xFF, 0x30, 0x20},  // red
      {0x30, 0xFF, 0x40},  // green
      {0xFF, 0xD8, 0x20},  // yellow
  }};
  return palette;
}

TRaster RasterizeFrame(const TDotMatrix& frame, int scale) {
  TRaster raster;
  scale = std::clamp(scale, kMinScale, kMaxScale);
  raster.width = frame.Width() * scale;
  raster.height = frame.Height() * scale;
  raster.pixels.assign(static_cast<std::size_t>(raster.width) * raster.height, kPixelBoard);
  // The LED is the disc that leaves a thin dark gap to its neighbours.
  const double radius = scale < 3 ? scale : scale * 0.42;
  std::vector<bool> inDisc(static_cast<std::size_t>(scale * scale));
  for (int py = 0; py < scale; ++py)
    for (int px = 0; px < scale; ++px) {
      const double dx = px + 0.5 - scale / 2.0;
      const double dy = py + 0.5 - scale / 2.0;
      inDisc[static_cast<std::size_t>(py * scale + px)] = dx * dx + dy * dy <= radius * radius;
    }
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      const std::uint8_t pixel = PixelOf(frame.At(x, y));
      for (int py = 0; py < scale; ++py)
        for (int px = 0; px < scale; ++px)
          if (inDisc[static_cast<std::size_t>(py * scale + px)])
            raster.pixels[static_cast<std::size_t>(y * scale + py) * raster.width + x * scale + px] = pixel;
    }
  return raster;
}

}  // namespace banvero::render
