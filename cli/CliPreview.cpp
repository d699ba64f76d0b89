// banvero-cli preview: plays a string file on a virtual board of its library
// and writes the animation as a GIF or as PNG frames.
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "core/StrokeArray.h"
#include "core/render/BoardPlayer.h"
#include "core/render/FrameExport.h"
#include "core/render/RenderTiming.h"
#include "core/FillIn.h"

namespace banvero::cli {

namespace {

// Loads a string file, plays its commands on a TBoardPlayer and writes the frames as an animated
// GIF, as PNG files, or both. Preview settles the start clock first, then loads the document,
// turns it into board commands and works out how many frames to write. Both writers use the same
// player, frame count and scale.
constexpr int kMaxSeconds = 3600;
// Without --seconds one pass of the program is written, within these bounds.
constexpr int kDefaultMaxSeconds = 120;

// seconds at 0 means that --seconds was not given, since the option itself accepts 1 and up;
// library at -1 likewise stands for no choice.
struct PreviewOptions {
  std::string file;
  int library = -1;
  std::string gif;
  std::string pngFolder;
  int seconds = 0;
  int scale = 4;
  std::string start;
};

bool ParseStart(const std::string& text, render::TClockTime& time) {
  char rest = 0;
  // The last %c catches text after the time: exactly six fields must be read. "2026-12-01 06:00"
  // gives five and "2026-12-01 06:00:00x" gives seven, so both are refused.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &time.year, &time.month, &time.day, &time.hour,
                  &time.minute, &time.second, &rest) != 6)
    return false;
  return time.year >= 1970 && time.year <= 9999 && time.month >= 1 && time.month <= 12 && time.day >= 1 &&
         time.day <= 31 && time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 &&
         time.second >= 0 && time.second <= 59;
}

int Preview(const PreviewOptions& options) {
  if (options.gif.empty() && options.pngFolder.empty()) return Fail(kExitUsage, "give --gif OUT.gif or --png DIR");
  // The current local time is the default; ParseStart overwrites it field by field, and a refused
  // text ends the command, so a half-filled clock is never used.
  render::TClockTime start = render::LocalClock(std::time(nullptr));
  if (!options.start.empty() && !ParseStart(options.start, start))
    return Fail(kExitUsage, "--start must be \"YYYY-MM-DD HH:MM:SS\"");

  TStrokeArray document;
  int marker = -1;
  int result = kCodecOk;
  if (const int failed = LoadForCli(options.file, options.library, document, marker, result, TCutFile::Warn);
      failed != kExitDone)
    return failed;
  // The library is asked of the loaded document, not of the options, because --library is only for
  // files without a marker.
  const int library = document.Library();
  if (result == kCodecBadFormat) return Fail(kExitBadInput, FillIn(T("%1: a byte that is no command of the library"), {options.file}));

  std::vector<render::TBoardCommand> commands;
  // Position is kept: command i of the document becomes entry i for the player, with its code and
  // stored text.
  for (int i = 0; i < document.Count(); ++i) commands.push_back({document.GetCode(i), document.GetStoredText(i)});
  const TFontStream font;
  const render::TBoardPlayer player(library, commands, font, start);

  long long frames = static_cast<long long>(options.seconds) * render::kFrameRate;
  if (options.seconds == 0) {
    // One pass is raised to at least one second and then capped. At 25 frames a second a pass of
    // 10 frames becomes 25, and one of 5000 becomes 120 * 25 = 3000.
    const long long onePass = std::max<long long>(player.FrameCount(), render::kFrameRate);
    frames = std::min<long long>(onePass, static_cast<long long>(kDefaultMaxSeconds) * render::kFrameRate);
  }
  std::string error;
  // The GIF is written first. If it fails, no PNG is attempted; if the PNG step fails, the
  // finished GIF stays.
  if (!options.gif.empty() && !render::WriteAnimatedGif(options.gif, player, frames, options.scale, error))
    return Fail(kExitFailed, error);
  if (!options.pngFolder.empty() && !render::WritePngFrames(options.pngFolder, player, frames, options.scale, error))
    return Fail(kExitFailed, error);
  return kExitDone;
}

}  // namespace

void AddPreviewCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<PreviewOptions>();
  auto* command = app.add_subcommand("preview", "Play a string file on a virtual board and write it as GIF or PNG");
  command->add_option("FILE", options->file, "String file")->required();
  command->add_option("--library", options->library, "Library when the file has no marker")
      ->check(CLI::Range(0, kLibraryCount - 1));
  command->add_option("--gif", options->gif, "Animated GIF to write");
  command->add_option("--png", options->pngFolder, "Folder for one PNG file per frame (frame-00000.png, ...)");
  // The range applies only to a value that was given, so the default of 0 stays possible and
  // selects one pass.
  command->add_option("--seconds", options->seconds,
                      "Seconds to record (25 frames each); default one pass of the program, at most 120")
      ->check(CLI::Range(1, kMaxSeconds));
  command->add_option("--scale", options->scale, "Pixels per board dot")
      ->check(CLI::Range(render::kMinScale, render::kMaxScale));
  command->add_option("--start", options->start, "Clock at the first frame, \"YYYY-MM-DD HH:MM:SS\" (default now)");
  command->callback([&run, options] { run = [options] { return Preview(*options); }; });
}

BANVERO_CLI_COMMAND(AddPreviewCommand);

}  // namespace banvero::cli
