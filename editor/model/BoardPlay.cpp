#include "editor/model/BoardPlay.h"

#include "core/DeviceLibrary.h"
#include "core/render/RenderTiming.h"

namespace banvero {

void TBoardPlay::Load(const TStrokeArray& document, const TFontStream& font, const render::TClockTime& start,
                      int startCommand) {
  player_.reset();
  frame_ = 0;
  leftover_ = 0;
  if (!IsLibraryIndex(document.Library()) || document.Count() == 0) return;
  std::vector<render::TBoardCommand> commands;
  commands.reserve(static_cast<std::size_t>(document.Count()));
  for (int i = 0; i < document.Count(); ++i) commands.push_back({document.GetCode(i), document.GetStoredText(i)});
  player_ = std::make_unique<render::TBoardPlayer>(document.Library(), commands, font, start);
  StartAt(startCommand);
}

void TBoardPlay::StartAt(int command) {
  frame_ = FirstFrameOf(command);
  leftover_ = 0;
}

void TBoardPlay::Advance(long long milliseconds) {
  if (!playing_ || Empty() || milliseconds <= 0) return;
  leftover_ += static_cast<double>(milliseconds);
  const auto frames = static_cast<long long>(leftover_ / render::kFrameMilliseconds);
  leftover_ -= static_cast<double>(frames * render::kFrameMilliseconds);
  // Kept within one pass so the index never grows without bound; the clock
  // shown restarts with the pass, as on a board that plays its program again.
  frame_ = (frame_ + frames) % player_->FrameCount();
}

render::TDotMatrix TBoardPlay::Frame() const {
  if (Empty()) return player_ ? render::TDotMatrix(player_->Width(), player_->Height()) : render::TDotMatrix();
  return player_->Frame(frame_);
}

int TBoardPlay::PlayingCommand() const { return Empty() ? -1 : player_->SourceAt(frame_); }

long long TBoardPlay::FirstFrameOf(int command) const {
  if (Empty() || command <= 0) return 0;
  // Commands play in order, so the playing command only grows through one pass.
  long long low = 0;
  long long high = player_->FrameCount();
  while (low < high) {
    const long long middle = low + (high - low) / 2;
    if (player_->SourceAt(middle) >= command) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  // Past the last command that shows anything: start the program over.
  return low == player_->FrameCount() ? 0 : low;
}

}  // namespace banvero
