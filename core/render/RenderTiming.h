#pragma once
// The pace of the virtual board, in one place.
//
// Frames: 25 frames per second (a GIF delay of 4 hundredths, a 40 ms preview
// timer). Every animation is a pure function of (command, state before the
// command, frame number), so a frame index alone decides what the board shows.
//
// Movement:
//   running text           1 dot per frame (25 dots/s, about 3 symbols a second)
//   horizontal flights     4 dots per frame (fly in, fly out, comb, close/expand 2 per side)
//   vertical scrolls       1 row every 2 frames (scroll, fence, arc); per-symbol
//                          drops and lifts 1 row per frame, the next symbol
//                          starting when the previous one is half-way
//   balloons               1 row per frame with a 2-row overshoot and settle,
//                          starting from the centre, 3 frames later per symbol
//   typewriter and erase   4 frames per symbol that is not blank
//   rotation               24 frames for a full turn, 12 for a half turn with
//                          replace; "one by one" starts each symbol 4 frames
//                          after the previous one
//   flash fill             6 phases of 4 frames (lit, text, lit, text, lit, text)
//   blink                  5 phases of 8 frames (text, dark, text, dark, text)
//   random replace         32 frames, each dot switching at its own frame
// After an effect that leaves a text on the board the text holds 12 frames
// (about half a second) before the next command starts.
//
// Delays: "Delay N second's" holds N x 25 frames, "Delay 1 minute" 1500 frames.
// Clock displays: time 3 s, date 3 s, temperature 3 s, time and temperature
// 3 s + 2 s; the time comes from the start time plus frame / 25 seconds, the
// temperature is a fixed sample of +21 degrees plus the temperature correction.
namespace banvero::render {

inline constexpr int kFrameRate = 25;
inline constexpr int kFrameMilliseconds = 1000 / kFrameRate;

inline constexpr int kRunningDotsPerFrame = 1;
inline constexpr int kFlightDotsPerFrame = 4;
inline constexpr int kExpandDotsPerSide = 2;
inline constexpr int kScrollFramesPerRow = 2;
inline constexpr int kBalloonStaggerFrames = 3;
inline constexpr int kBalloonOvershootRows = 2;
inline constexpr int kSymbolStepFrames = 4;
inline constexpr int kFullTurnFrames = 24;
inline constexpr int kHalfTurnFrames = 12;
inline constexpr int kTurnStaggerFrames = 4;
inline constexpr int kFlashPhaseFrames = 4;
inline constexpr int kFlashPhases = 6;
inline constexpr int kBlinkPhaseFrames = 8;
inline constexpr int kBlinkPhases = 5;
inline constexpr int kRandomReplaceFrames = 32;
inline constexpr int kHoldFrames = 12;

inline constexpr int kClockShowFrames = 3 * kFrameRate;
inline constexpr int kTemperatureAfterTimeFrames = 2 * kFrameRate;
inline constexpr int kDelayMinuteFrames = 60 * kFrameRate;
inline constexpr int kSampleTemperature = 21;

}  // namespace banvero::render
