/*
 * Turns a command list into a timeline of scenes and draws a requested frame from it. Construction
 * runs in a fixed order: the command bytes are decoded, then one TState is carried through the
 * commands, and each command that takes time becomes a scene holding a copy of the state it starts
 * from. AddScene renders the scene's last frame to get the screen the next command begins with.
 * Afterwards Frame finds the scene by binary search and redraws it from that stored state, so
 * frames can be asked for in any order.
 */
#include "BoardPlayer.h"

#include <algorithm>
#include <cstdlib>

#include "Effects.h"
#include "RenderTiming.h"
#include "TextPainter.h"
#include "core/CommandCatalogue.h"
#include "core/DeviceLibrary.h"

namespace banvero::render {

namespace {

constexpr int kClearScreen = 10;
constexpr int kTimeAndTemperature = 11;
constexpr int kDate = 12;
constexpr int kTemperature = 43;
constexpr int kTime = 44;
constexpr int kDelayMinute = 45;
constexpr int kTemperatureCorrection = 47;
constexpr int kTextRotate = 48;
constexpr int kEraseWithEffect = 49;
constexpr int kClockCycleFrames = kClockShowFrames + kTemperatureAfterTimeFrames;

// "Erase with Effect" N leaves by the exit of one of these effects (N = 1..9,
// counting on round for larger values); N = 0 clears at once.
constexpr int kEraseEffects[] = {17, 21, 23, 24, 14, 25, 22, 30, 33};

// The encoder asks for each command just before it writes it, so the stream's
// size then is where that command's bytes start.
struct TEncoding {
  const std::vector<TBoardCommand>* commands;
  const TByteStream* stream;
  // Entry i must belong to given command i, in rising order: the constructor searches this list by
  // halving and uses the position found as the command's index.
  std::vector<std::size_t> starts;
};

void GetFromVector(TContext context, int index, std::uint8_t& code, std::string& text) {
  auto& encoding = *reinterpret_cast<TEncoding*>(context);
  encoding.starts.push_back(encoding.stream->size());
  code = (*encoding.commands)[static_cast<std::size_t>(index)].code;
  text = (*encoding.commands)[static_cast<std::size_t>(index)].text;
}

// Keeps one command more than the limit and drops the rest. The extra one is how Decode can tell a
// program that was too long from one that fits exactly.
void AddToVector(TContext context, std::uint8_t code, const std::string& text) {
  auto& commands = *reinterpret_cast<std::vector<TBoardCommand>*>(context);
  if (commands.size() < kMaxPlayedCommands + 1) commands.push_back({code, text});
}

long StreamNumber(const std::string& text, long fallback) {
  long value = fallback;
  return ParseStreamInteger(text, value) ? value : fallback;
}

}  // namespace

// Sets up the geometry and leaves the commands and scenes empty. Whoever uses it must then call
// Decode and BuildScenes, in that order, since the scenes are made from the decoded commands.
TBoardPlayer::TBoardPlayer(int library, const TFontStream& font, const TClockTime& start)
    : library_(library),
      width_(LibraryGeometry(library).symbols * kSymbolWidth),
      height_(LibraryGeometry(library).lines * 8),
      symbols_(LibraryGeometry(library).symbols),
      lines_(LibraryGeometry(library).lines),
      threeColour_(IsThreeColor(library)),
      font_(font),
      start_(start) {}

TBoardPlayer::TBoardPlayer(int library, const std::vector<TBoardCommand>& commands, const TFontStream& font,
                           const TClockTime& start)
    : TBoardPlayer(library, font, start) {
  TByteStream stream;
  TEncoding encoding{&commands, &stream, {}};
  // One command above the limit is passed on for the same reason as in AddToVector: cutting at the
  // limit itself would leave truncated_ false.
  const int count = static_cast<int>(std::min(commands.size(), kMaxPlayedCommands + 1));
  if (EncodeCommands(reinterpret_cast<TContext>(&encoding), library, count, symbols_, &DeviceByte, &GetFromVector,
                     stream) != kCodecOk)
    stream.clear();
  // The byte offset at which each decoded command begins, to be matched with the starts noted
  // while encoding.
  std::vector<std::size_t> offsets;
  Decode(stream, &offsets);
  // A decoded command comes from the last given command whose bytes start at
  // or before its own: empty ones wrote nothing, and texts that ran together
  // on the way through the codec belong to the first of them.
  sources_.reserve(commands_.size());
  for (std::size_t i = 0; i < commands_.size() && i < offsets.size(); ++i) {
    // With starts {0, 4, 4, 9} and an offset of 4, the search stops at index 3 and the source is 3
    // - 1 = 2: command 1 wrote no bytes, so the later of the two equal starts is right. An offset
    // of 6, inside command 2, gives 2 as well.
    const auto after = std::upper_bound(encoding.starts.begin(), encoding.starts.end(), offsets[i]);
    sources_.push_back(static_cast<int>(std::max<std::ptrdiff_t>(0, after - encoding.starts.begin() - 1)));
  }
  BuildScenes();
}

TBoardPlayer TBoardPlayer::FromStream(int library, const TByteStream& stream, const TFontStream& font,
                                      const TClockTime& start) {
  TBoardPlayer player(library, font, start);
  player.Decode(stream);
  player.BuildScenes();
  return player;
}

// Appends to commands_ through the AddToVector callback, then cuts the surplus command that marks
// an overlong program. The offsets may outnumber the commands kept, so the constructor's loop
// checks both sizes.
void TBoardPlayer::Decode(const TByteStream& stream, std::vector<std::size_t>* offsets) {
  decodeResult_ = DecodeCommandStream(reinterpret_cast<TContext>(&commands_), library_, stream.data(),
                                      stream.size(), &AddToVector, symbols_, offsets);
  if (commands_.size() > kMaxPlayedCommands) {
    commands_.resize(kMaxPlayedCommands);
    truncated_ = true;
  }
}

// The rows that a command draws on. Only a two-line board without three colours can be split, into
// rows 0 to 7 and 8 to 15. On a three-colour board the same codes select a colour, so the whole
// height stays in use.
TBoardPlayer::TArea TBoardPlayer::AreaOf(const TState& state) const {
  if (lines_ == 2 && !threeColour_) {
    if (state.line == 7) return {0, 8};
    if (state.line == 8) return {8, 8};
  }
  return {0, height_};
}

void TBoardPlayer::BuildScenes() {
  TState state;
  state.screen = TDotMatrix(width_, height_);
  for (int i = 0; i < static_cast<int>(commands_.size()); ++i) ApplyCommand(i, state);
}

// Carries out one decoded command. Commands that merely change the state (table, inverse, colour,
// line, temperature correction) add no scene and take no frames; they show in the scenes that
// follow. A code that matches no branch is passed over.
void TBoardPlayer::ApplyCommand(int index, TState& state) {
  const TBoardCommand& command = commands_[static_cast<std::size_t>(index)];
  const int code = command.code;
  TScene scene;
  scene.command = index;
  scene.code = code;
  if (code >= 1 && code <= 4) {
    state.table = code - 1;
  } else if (code == 5) {
    // A toggle: a second such command switches inverse off again.
    state.inverse = !state.inverse;
  } else if (code >= 6 && code <= 8) {
    if (threeColour_) state.colour = code == 6 ? kDotYellow : code == 7 ? kDotRed : kDotGreen;
    state.line = code;
  } else if (code == kDelayCode || code == kDelayMinute) {
    scene.kind = TSceneKind::Hold;
    // A missing, unreadable, zero or negative delay counts as one second, so a pause has at least
    // one second of frames.
    scene.frames = code == kDelayMinute ? kDelayMinuteFrames
                                        : static_cast<long long>(std::max(1L, StreamNumber(command.text, 1))) *
                                              kFrameRate;
    // A clock stays running through the pause that follows it.
    if (!scenes_.empty() && scenes_.back().kind == TSceneKind::Clock && scenes_.back().start.line == state.line) {
      const TScene& clock = scenes_.back();
      scene.kind = TSceneKind::Clock;
      scene.code = clock.code;
      // The pause takes over the phase at which the clock stopped. Code 11 plays one whole cycle,
      // so the phase after it is 0 and the pause starts with the time again. A further pause finds
      // this scene as its clock and continues from value plus frames in the same way.
      scene.value = static_cast<int>((clock.value + clock.frames) % kClockCycleFrames);
    }
    AddScene(scene, state);
  } else if (code == kClearScreen) {
    scene.kind = TSceneKind::Clear;
    scene.frames = 1;
    AddScene(scene, state);
  } else if (code == kTimeAndTemperature || code == kDate || code == kTemperature || code == kTime) {
    scene.kind = TSceneKind::Clock;
    scene.frames = kClockShowFrames + (code == kTimeAndTemperature ? kTemperatureAfterTimeFrames : 0);
    AddScene(scene, state);
  } else if (code == kTemperatureCorrection) {
    // Text that is no number resets the correction to 0. Clock scenes already added keep the value
    // copied into their start state.
    state.temperatureCorrection = static_cast<int>(StreamNumber(command.text, 0));
  } else if (code == kTextRotate) {
    scene.kind = TSceneKind::Rotate;
    scene.value = static_cast<int>(StreamNumber(command.text, 0));
    // One frame per dot, whichever the direction; the sign stays in value for RenderArea. A
    // rotation by 0 adds no scene, because AddScene needs at least one frame to render the last
    // one.
    scene.frames = std::abs(scene.value);
    if (scene.frames > 0) AddScene(scene, state);
  } else if (code == kEraseWithEffect) {
    const long n = std::labs(StreamNumber(command.text, 0));
    if (n == 0) {
      scene.kind = TSceneKind::Clear;  // only the selected area, unlike "Clear screen"
      // Any code other than kClearScreen will do: RenderScene blanks the whole board when it sees
      // that one.
      scene.code = 0;
      scene.frames = 1;
    } else {
      scene.kind = TSceneKind::Effect;
      // The sign of the number is ignored. N = 9 gives index 8, effect 33, and N = 10 gives 9 % 9
      // = 0, effect 17 again. The scene's text stays empty, so the effect ends on an area painted
      // without text.
      scene.code = kEraseEffects[(n - 1) % std::size(kEraseEffects)];
    }
    AddScene(scene, state);
  } else if (code == kRunningString) {
    scene.kind = TSceneKind::Running;
    scene.text = command.text;
    // The distance is the board width plus the text width. With 8-dot symbols, 5 characters on an
    // 80-dot board travel 120 dots, which brings the text in from the right edge and takes its
    // last column out at the left.
    scene.frames = (width_ + static_cast<long long>(command.text.size()) * kSymbolWidth) / kRunningDotsPerFrame;
    if (!command.text.empty()) AddScene(scene, state);
  } else if (HasEffect(code)) {
    scene.kind = TSceneKind::Effect;
    // The command's text is used when its parameter is one full line of symbols. Other effects
    // keep an empty text and lead to an area painted without text.
    if (ParamLength(code, symbols_) == symbols_) scene.text = command.text;
    AddScene(scene, state);
  }
}

// Places the scene at the end of the timeline and moves the state's screen on. The start state has
// to be copied before the screen changes, since every frame of the scene is drawn from it.
void TBoardPlayer::AddScene(TScene scene, TState& state) {
  scene.start = state;
  if (scene.kind == TSceneKind::Effect) {
    const TArea area = AreaOf(state);
    TEffectScene effect;
    // The length of an effect can depend on which cells show something, so both pictures are
    // needed before its frames can be counted.
    effect.before = state.screen.Crop(0, area.y, width_, area.height);
    effect.after = TTextPainter(font_).Paint(scene.text, symbols_, area.height,
                                             {state.table, state.colour, state.inverse});
    scene.effectFrames = EffectFrames(scene.code, effect);
    // The scene outlasts the animation by kHoldFrames; RenderArea repeats the last step during
    // that time.
    scene.frames = scene.effectFrames + kHoldFrames;
  }
  scene.first = frameCount_;
  frameCount_ += scene.frames;
  // The scene's last frame is what the next command finds on the board. It is rendered at its
  // frame number in the first pass, which fixes the time a clock leaves behind.
  state.screen = RenderScene(scene, scene.frames - 1, scene.first + scene.frames - 1);
  scenes_.push_back(std::move(scene));
}

// Draws the selected rows over a copy of the starting screen, so the other line of a split board
// stays as it was. "Clear screen" returns early because it blanks both lines whatever line is
// selected.
TDotMatrix TBoardPlayer::RenderScene(const TScene& scene, long long local, long long absolute) const {
  if (scene.kind == TSceneKind::Clear && scene.code == kClearScreen) return TDotMatrix(width_, height_);
  const TArea area = AreaOf(scene.start);
  TDotMatrix screen = scene.start.screen;
  const TDotMatrix before = screen.Crop(0, area.y, width_, area.height);
  screen.Paste(RenderArea(scene, before, area.height, local, absolute), 0, area.y);
  return screen;
}

// Draws the selected rows alone. The local frame counts from the start of the scene and drives the
// movements; the absolute one runs on over repeated passes and is used by the clock.
TDotMatrix TBoardPlayer::RenderArea(const TScene& scene, const TDotMatrix& before, int areaHeight, long long local,
                                    long long absolute) const {
  const TState& state = scene.start;
  switch (scene.kind) {
    case TSceneKind::Hold:
      return before;
    case TSceneKind::Clear:
      return TDotMatrix(width_, areaHeight);
    case TSceneKind::Clock:
      return ClockArea(scene, areaHeight, local, absolute);
    case TSceneKind::Rotate: {
      // Text Rotate: the content turns round the board like a drum, one dot per
      // frame, to the right for positive values and to the left for negative.
      const long long moved = std::min<long long>(local + 1, std::abs(scene.value));
      // A turn of 85 dots on an 80-dot board ends at a shift of 5. For a value of -3 the shift
      // ends at -3, and column 0 then shows old column 3. The remainder keeps the sign of its
      // operand in C++, so the loop adds width_ and takes it again: with shift 3, column 0 reads
      // -3 + 80 = 77.
      const int shift = static_cast<int>(moved % width_) * (scene.value > 0 ? 1 : -1);
      TDotMatrix out(width_, areaHeight);
      for (int y = 0; y < areaHeight; ++y)
        for (int x = 0; x < width_; ++x) out.Set(x, y, before.At(((x - shift) % width_ + width_) % width_, y));
      return out;
    }
    case TSceneKind::Running: {
      // The old content runs out to the left ahead of the text.
      const TTextPainter painter(font_);
      const TPen pen{state.table, state.colour, state.inverse};
      // Old content and text form one long strip: columns below width_ come from the old picture,
      // the rest from the text. The first frame has already moved by one step.
      const long long offset = (local + 1) * kRunningDotsPerFrame;
      TDotMatrix out(width_, areaHeight);
      for (int x = 0; x < width_; ++x) {
        const long long column = x + offset;
        for (int y = 0; y < areaHeight; ++y) {
          out.Set(x, y, column < width_ ? before.At(static_cast<int>(column), y)
                                        : painter.DotAt(scene.text, static_cast<long>(column - width_), y,
                                                        areaHeight, pen));
        }
      }
      return out;
    }
    case TSceneKind::Effect: {
      TEffectScene effect;
      effect.before = before;
      effect.after = TTextPainter(font_).Paint(scene.text, symbols_, areaHeight,
                                               {state.table, state.colour, state.inverse});
      effect.colour = state.colour;
      // During the hold the local frame passes the end of the animation and is kept at the last
      // step.
      return EffectFrame(scene.code, effect, static_cast<int>(std::min<long long>(local, scene.effectFrames - 1)));
    }
  }
  return before;
}

// Draws text in the middle of the area. In inverse mode the margins are filled with the pen
// colour, so the lit background runs from edge to edge.
TDotMatrix TBoardPlayer::CenteredText(const std::string& text, const TState& state, int areaHeight) const {
  // Clock figures come from the current font unless it holds pictograms.
  const TPen pen{state.table == 2 ? 0 : state.table, state.colour, state.inverse};
  const int cells = static_cast<int>(text.size());
  const TDotMatrix image = TTextPainter(font_).Paint(text, cells, areaHeight, pen);
  TDotMatrix out(width_, areaHeight, state.inverse ? state.colour : kDotOff);
  // A 40-dot image on an 80-dot board starts at column 20. An image wider than the board gets a
  // negative start, and Paste cuts it on both sides.
  out.Paste(image, (width_ - image.Width()) / 2, 0);
  return out;
}

// Builds the clock picture from the frame number alone: whole seconds advance the time, the
// remainder sets the colon. Since the absolute frame is used, the clock does not jump back when
// the program repeats.
TDotMatrix TBoardPlayer::ClockArea(const TScene& scene, int areaHeight, long long local, long long absolute) const {
  const TClockTime now = ClockAfter(start_, absolute / kFrameRate);
  // At an odd rate the lit part is the longer one: with 25 frames a second, frames 0 to 12 would
  // show the colon and 13 to 24 a blank.
  const bool colonLit = absolute % kFrameRate < (kFrameRate + 1) / 2;
  const int degrees = kSampleTemperature + scene.start.temperatureCorrection;
  std::string text;
  switch (scene.code) {
    case kDate: text = DateText(now, symbols_); break;
    case kTemperature: text = TemperatureText(degrees); break;
    case kTime: text = TimeText(now, colonLit); break;
    default:  // time and temperature take turns
      text = (local + scene.value) % kClockCycleFrames < kClockShowFrames ? TimeText(now, colonLit)
                                                                          : TemperatureText(degrees);
      break;
  }
  return CenteredText(text, scene.start, areaHeight);
}

TDotMatrix TBoardPlayer::Frame(long long index) const {
  // This check must come before the remainder below: without scenes frameCount_ is 0.
  if (scenes_.empty()) return TDotMatrix(width_, height_);
  const long long absolute = std::max(0LL, index);
  const long long local = absolute % frameCount_;
  // Finds the first scene that starts after the frame; the one before it is playing. With scenes
  // starting at 0, 30 and 31, frame 30 stops at the third and picks the second. The first scene
  // starts at 0, so there is one to step back to.
  auto it = std::upper_bound(scenes_.begin(), scenes_.end(), local,
                             [](long long frame, const TScene& scene) { return frame < scene.first; });
  const TScene& scene = *(it - 1);
  return RenderScene(scene, local - scene.first, absolute);
}

// Uses the same search as Frame, so both agree on the scene. Commands that added no scene do not
// turn up here.
int TBoardPlayer::CommandAt(long long index) const {
  if (scenes_.empty()) return -1;
  const long long local = std::max(0LL, index) % frameCount_;
  auto it = std::upper_bound(scenes_.begin(), scenes_.end(), local,
                             [](long long frame, const TScene& scene) { return frame < scene.first; });
  return (it - 1)->command;
}

int TBoardPlayer::SourceAt(long long index) const {
  const int command = CommandAt(index);
  // sources_ is empty for a player made from a stream, and the decoded index is then returned
  // unchanged.
  if (command < 0 || static_cast<std::size_t>(command) >= sources_.size()) return command;
  return sources_[static_cast<std::size_t>(command)];
}

}  // namespace banvero::render
