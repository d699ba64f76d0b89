#pragma once
// The arithmetic of the status-bar progress indicator: a value kept within
// [Min, Max] with Max > Min, the width of the filled bar and its caption.
// Setters return true when the status bar must be repainted.
#include <string>

namespace banvero {

class TProgressRange {
 public:
  int Progress() const { return progress_; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  bool ShowPercent() const { return showPercent_; }

  bool SetProgress(int value);
  bool SetMin(int value);
  bool SetMax(int value);
  bool SetShowPercent(bool value);

  // Filled width of a panel from left to right: (right - left - 3) * (Progress - Min) / (Max - Min).
  int FilledWidth(int left, int right) const;
  // The progress followed by " %".
  std::string PercentText() const;

 private:
  int progress_ = 0;
  int min_ = 0;
  int max_ = 100;
  bool showPercent_ = false;
};

}  // namespace banvero
