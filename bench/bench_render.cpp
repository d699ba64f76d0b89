// Frames per second that the renderer draws for the largest board (2 x 32,
// library 7), playing a program with every effect, against the frame rate the
// preview needs; the terminal text of the simulator's display; and the GIF and
// PNG exports a user runs (banvero-cli preview at its default scale), each
// against the real time the exported frames last.
// Prints "<name> <value> <unit>" lines.
#include <chrono>
#include <cstdio>
#include <string>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "core/render/AnsiFrame.h"
#include "core/render/BoardPlayer.h"
#include "core/render/FrameExport.h"
#include "core/render/RenderTiming.h"

using namespace banvero;
using namespace banvero::render;

namespace {

std::vector<TBoardCommand> EveryEffect() {
  std::vector<TBoardCommand> program;
  for (int code = 13; code <= 41; ++code)
    program.push_back({static_cast<std::uint8_t>(code), "EFFECT " + std::to_string(code) + " ON THE LARGEST BOARD"});
  program.push_back({255, "and a running text that crosses the whole board from right to left"});
  return program;
}

template <typename F>
double Seconds(F&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const TFontStream font;
  const TBoardPlayer player(7, EveryEffect(), font, {2024, 3, 5, 12, 0, 0});
  const long long frames = player.FrameCount();
  volatile std::size_t sink = 0;
  const double render = Seconds([&] {
    for (long long f = 0; f < frames; ++f) sink = sink + player.Frame(f).Dots()[0];
  });
  const double ansi = Seconds([&] {
    for (long long f = 0; f < frames; f += 4) sink = sink + FrameToAnsiText(player.Frame(f)).size();
  });
  const double framesPerSecond = static_cast<double>(frames) / render;
  std::printf("render_2x32_frames %lld frames\n", frames);
  std::printf("render_2x32_frames_per_second %.0f frames/s\n", framesPerSecond);
  std::printf("render_needed_frames_per_second %d frames/s\n", kFrameRate);
  std::printf("render_2x32_realtime_ratio %.1f x\n", framesPerSecond / kFrameRate);
  std::printf("render_2x32_ansi_frames_per_second %.0f frames/s\n", static_cast<double>((frames + 3) / 4) / ansi);

  char folderName[] = "/tmp/bench-render-XXXXXX";
  if (::mkdtemp(folderName) == nullptr) return 1;
  const std::filesystem::path folder = folderName;
  constexpr int kScale = 4;  // the preview command's default
  const double realSeconds = static_cast<double>(frames) / kFrameRate;
  std::string error;
  bool written = true;
  const double gif = Seconds([&] {
    written = WriteAnimatedGif((folder / "program.gif").string(), player, frames, kScale, error) && written;
  });
  const double png = Seconds([&] {
    written = WritePngFrames((folder / "frames").string(), player, frames, kScale, error) && written;
  });
  std::filesystem::remove_all(folder);
  if (!written) return 1;
  std::printf("gif_export_seconds %.3f s\n", gif);
  std::printf("gif_export_realtime_ratio %.1f x\n", realSeconds / gif);
  std::printf("png_export_seconds %.3f s\n", png);
  std::printf("png_export_realtime_ratio %.1f x\n", realSeconds / png);
  return 0;
}
