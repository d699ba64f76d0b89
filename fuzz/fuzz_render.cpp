// Plays arbitrary bytes as the command stream a board of some library
// receives (the first byte picks the library) and draws frames across the
// whole program, checking that every frame has the board's size.
#include <cstdint>
#include <cstdlib>

#include "core/render/AnsiFrame.h"
#include "core/render/BoardPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace banvero;
  if (size == 0) return 0;
  static const TFontStream font;
  const int library = data[0] % kLibraryCount;
  const TByteStream stream(data + 1, data + size);
  const render::TBoardPlayer player =
      render::TBoardPlayer::FromStream(library, stream, font, {2024, 2, 29, 23, 59, 50});
  const long long count = player.FrameCount();
  const long long step = count / 16 + 1;
  for (long long f = 0; f < count + step; f += step) {
    const render::TDotMatrix frame = player.Frame(f);
    if (frame.Width() != player.Width() || frame.Height() != player.Height()) std::abort();
    if (player.CommandAt(f) >= static_cast<int>(player.Commands().size())) std::abort();
  }
  if (render::FrameToAnsiText(player.Frame(count - 1)).empty()) std::abort();
  return 0;
}
