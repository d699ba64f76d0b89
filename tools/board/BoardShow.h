#pragma once
// Draws what the simulated board shows into a terminal, playing the program
// it received, at the renderer's frame rate on a thread of its own.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "core/FontStream.h"

namespace banvero::board {

class TBoardShow {
 public:
  TBoardShow(int library, std::FILE* terminal);
  ~TBoardShow();
  TBoardShow(const TBoardShow&) = delete;
  TBoardShow& operator=(const TBoardShow&) = delete;

  // Starts playing a new program (a bare command stream) from its beginning.
  void SetProgram(const std::vector<std::uint8_t>& stream);
  void Start();
  void Stop();

 private:
  void Loop();

  int library_;
  std::FILE* terminal_;
  TFontStream font_;
  std::mutex mutex_;
  std::vector<std::uint8_t> program_;
  bool changed_ = true;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace banvero::board
