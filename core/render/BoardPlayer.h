#pragma once
// Plays a board program on a virtual board of its library. The commands go
// through the codec first (encoded for the library, then decoded back), so the
// board plays what it would receive: texts padded or cut to the line, and
// commands the library lacks turned into running text. Frames come at a fixed
// rate (RenderTiming.h) and each one is a pure function of its index and the
// start time of the clock.
#include <cstdint>
#include <string>
#include <vector>

#include "ClockDisplay.h"
#include "DotMatrix.h"
#include "core/Codec.h"
#include "core/FontStream.h"

namespace banvero::render {

struct TBoardCommand {
  std::uint8_t code = 0;
  std::string text;  // stored bytes in the board's code page
};

// Programs beyond this many commands are cut: a board holds a few kilobytes,
// and every command keeps a copy of the board it starts from.
inline constexpr std::size_t kMaxPlayedCommands = 20000;

class TBoardPlayer {
 public:
  // Plays a document's commands as encoded for `library`.
  TBoardPlayer(int library, const std::vector<TBoardCommand>& commands, const TFontStream& font,
               const TClockTime& start);
  // Plays a bare command stream as a board of `library` receives it.
  static TBoardPlayer FromStream(int library, const TByteStream& stream, const TFontStream& font,
                                 const TClockTime& start);

  int Library() const { return library_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The commands as the board meets them, and the decoder's result (0, or 2
  // when the stream held a byte that is no command of the library).
  const std::vector<TBoardCommand>& Commands() const { return commands_; }
  int DecodeResult() const { return decodeResult_; }
  bool Truncated() const { return truncated_; }

  // Frames of one pass through the program; the board then starts over.
  long long FrameCount() const { return frameCount_; }
  // The board at a frame index; indexes past one pass play the program again
  // (with the clock running on).
  TDotMatrix Frame(long long index) const;
  // Index into Commands() of the command playing at that frame, -1 if none.
  int CommandAt(long long index) const;
  // Index into the commands given to the constructor of the one playing at
  // that frame (the codec may have joined or left out some), -1 if none. A
  // player made from a stream answers as CommandAt.
  int SourceAt(long long index) const;

 private:
  struct TState {
    TDotMatrix screen;
    int table = 0;
    bool inverse = false;
    std::uint8_t colour = kDotRed;
    int line = 6;  // 6 both lines, 7 upper, 8 lower
    int temperatureCorrection = 0;
  };
  enum class TSceneKind { Effect, Running, Hold, Clear, Clock, Rotate };
  struct TScene {
    TSceneKind kind = TSceneKind::Hold;
    int command = -1;
    int code = 0;        // the effect or clock command played
    std::string text;    // the text it shows
    int value = 0;       // rotation dots, or the clock phase a pause continues from
    long long first = 0;
    long long frames = 0;
    int effectFrames = 0;
    TState start;
  };
  struct TArea {
    int y = 0;
    int height = 0;
  };

  TBoardPlayer(int library, const TFontStream& font, const TClockTime& start);
  void Decode(const TByteStream& stream, std::vector<std::size_t>* offsets = nullptr);
  void BuildScenes();
  void ApplyCommand(int index, TState& state);
  void AddScene(TScene scene, TState& state);
  TArea AreaOf(const TState& state) const;
  TDotMatrix RenderScene(const TScene& scene, long long local, long long absolute) const;
  TDotMatrix RenderArea(const TScene& scene, const TDotMatrix& before, int areaHeight, long long local,
                        long long absolute) const;
  TDotMatrix ClockArea(const TScene& scene, int areaHeight, long long local, long long absolute) const;
  TDotMatrix CenteredText(const std::string& text, const TState& state, int areaHeight) const;

  int library_;
  int width_;
  int height_;
  int symbols_;
  int lines_;
  bool threeColour_;
  TFontStream font_;
  TClockTime start_;
  std::vector<TBoardCommand> commands_;
  int decodeResult_ = 0;
  bool truncated_ = false;
  std::vector<int> sources_;  // given command of each decoded one (from documents only)
  std::vector<TScene> scenes_;
  long long frameCount_ = 0;
};

}  // namespace banvero::render
