#pragma once
// Reads an animated GIF back with giflib: size, pictures, delays and looping.
#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace banvero::render::test {

struct GifSummary {
  int width = 0;
  int height = 0;
  int images = 0;
  int centiseconds = 0;
  bool loops = false;
};

inline GifSummary ReadGif(const std::string& path) {
  GifSummary summary;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return summary;
  if (DGifSlurp(gif) == GIF_OK) {
    summary.width = gif->SWidth;
    summary.height = gif->SHeight;
    summary.images = gif->ImageCount;
    for (int i = 0; i < gif->ImageCount; ++i) {
      GraphicsControlBlock control{};
      if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) summary.centiseconds += control.DelayTime;
    }
    // The loop block stands before the first picture, so it comes with that picture.
    const SavedImage& first = gif->SavedImages[0];
    for (int i = 0; gif->ImageCount > 0 && i < first.ExtensionBlockCount; ++i) {
      const ExtensionBlock& block = first.ExtensionBlocks[i];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<char*>(block.Bytes), 11) == "NETSCAPE2.0")
        summary.loops = true;
    }
  }
  DGifCloseFile(gif, &error);
  return summary;
}

// What a viewer shows after each picture: pictures may cover only part of
// the screen and stay in place under the next, so each is drawn over the
// screen so far. One entry per picture with its delay.
struct GifScreen {
  std::vector<std::uint8_t> pixels;  // palette indexes, row by row
  int centiseconds = 0;
  bool covered = true;  // the picture lay inside the screen
};

inline std::vector<GifScreen> ShownScreens(const std::string& path) {
  std::vector<GifScreen> screens;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return screens;
  if (DGifSlurp(gif) == GIF_OK) {
    std::vector<std::uint8_t> screen(static_cast<std::size_t>(gif->SWidth) * gif->SHeight,
                                     static_cast<std::uint8_t>(gif->SBackGroundColor));
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      const GifImageDesc& desc = image.ImageDesc;
      GifScreen shown;
      shown.covered = desc.Left >= 0 && desc.Top >= 0 && desc.Left + desc.Width <= gif->SWidth &&
                      desc.Top + desc.Height <= gif->SHeight;
      for (int y = 0; shown.covered && y < desc.Height; ++y)
        for (int x = 0; x < desc.Width; ++x)
          screen[static_cast<std::size_t>(desc.Top + y) * gif->SWidth + desc.Left + x] =
              image.RasterBits[static_cast<std::size_t>(y) * desc.Width + x];
      GraphicsControlBlock control{};
      if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) shown.centiseconds = control.DelayTime;
      shown.pixels = screen;
      screens.push_back(std::move(shown));
      // Only "leave in place" keeps the screen for the next picture.
      if (control.DisposalMode != DISPOSE_DO_NOT && control.DisposalMode != DISPOSAL_UNSPECIFIED)
        std::fill(screen.begin(), screen.end(), static_cast<std::uint8_t>(gif->SBackGroundColor));
    }
  }
  DGifCloseFile(gif, &error);
  return screens;
}

}  // namespace banvero::render::test
