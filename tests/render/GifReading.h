#pragma once
// Reads an animated GIF back with giflib: size, pictures, delays and looping.
#include <gif_lib.h>

#include <string>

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

}  // namespace banvero::render::test
