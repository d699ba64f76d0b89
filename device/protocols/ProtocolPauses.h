#pragma once
// The fixed pauses of the programming exchanges, in milliseconds: the boards
// need them, and a transfer's time is predicted from them.
namespace banvero {

// Simple protocol: after the handshake, instead of an answer a library's
// boards never give, and before the command stream.
inline constexpr int kPauseAfterHandshake = 50;
inline constexpr int kPauseInsteadOfAnswer = 60;
inline constexpr int kPauseBeforeStream = 3;

// ModBus: after each block's header.
inline constexpr int kPauseAfterModBusHeader = 50;

// After an answer's last byte, the silence that ends it (at least four characters' time).
inline constexpr int kPauseAfterAnswer = 20;

// Before the second board of a double board is served.
inline constexpr int kPauseBeforeSecondBoard = 100;

}  // namespace banvero
