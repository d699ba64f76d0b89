/*
 * Plays a command stream as animated text frames on a worker thread. A new stream is only copied
 * in and flagged under the mutex; the drawing loop notices the flag before its next frame, builds
 * a fresh player and starts again at frame 0. Stopping joins the thread before giving the cursor
 * back, and the destructor does the same, so the thread ends before the members it uses.
 */
#include "BoardShow.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

#include "core/render/AnsiFrame.h"
#include "core/render/BoardPlayer.h"
#include "core/render/RenderTiming.h"

namespace banvero::board {

TBoardShow::TBoardShow(int library, std::FILE* terminal) : library_(library), terminal_(terminal) {
  // An empty program shows a dark board until the first one arrives.
  program_ = {0x00, 0x00};
}

TBoardShow::~TBoardShow() { Stop(); }

void TBoardShow::SetProgram(const std::vector<std::uint8_t>& stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  program_ = stream;
  changed_ = true;
}

void TBoardShow::Start() {
  if (thread_.joinable()) return;
  stop_ = false;
  std::fputs("\x1b[?25l", terminal_);  // hide the cursor while drawing
  thread_ = std::thread([this] { Loop(); });
}

void TBoardShow::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  std::fputs("\x1b[0m\x1b[?25h", terminal_);
  std::fflush(terminal_);
}

void TBoardShow::Loop() {
  using Clock = std::chrono::steady_clock;
  // changed_ begins as true, so the first pass fills this before Frame is called on it.
  std::optional<render::TBoardPlayer> player;
  long long frame = 0;
  int drawnLines = 0;
  auto next = Clock::now();
  while (!stop_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (changed_) {
        player.emplace(render::TBoardPlayer::FromStream(library_, program_, font_,
                                                         render::LocalClock(std::time(nullptr))));
        frame = 0;
        changed_ = false;
      }
    }
    const std::string text = render::FrameToAnsiText(player->Frame(frame++));
    // Draw over the previous frame: move up as many lines as it took.
    if (drawnLines > 0) std::fprintf(terminal_, "\x1b[%dA\r", drawnLines);
    std::fputs(text.c_str(), terminal_);
    std::fflush(terminal_);
    drawnLines = 0;
    for (char c : text) drawnLines += c == '\n';
    // Adds to the planned time, not the current one, so drawing time does not stretch the frame
    // period.
    next += std::chrono::milliseconds(render::kFrameMilliseconds);
    std::this_thread::sleep_until(next);
  }
}

}  // namespace banvero::board
