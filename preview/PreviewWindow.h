#pragma once
// The preview window: the board, play/pause, restart, speed and the name of
// the command being played.
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "core/render/BoardPlayer.h"
#include "core/render/PreviewPlayback.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace banvero::preview {

class TBoardView;

// The host's command-name function: code -> zero-terminated UTF-8 name.
using TCommandNameFunc = const char* (*)(std::uint8_t code);

class TPreviewWindow : public QDialog {
  Q_OBJECT
 public:
  TPreviewWindow(std::unique_ptr<render::TBoardPlayer> player, TCommandNameFunc commandName, int language,
                 QWidget* parent = nullptr);

  const render::TPreviewPlayback& Playback() const { return playback_; }

 private:
  void Tick();
  void Show();
  void UpdatePlayButton();

  std::unique_ptr<render::TBoardPlayer> player_;
  render::TPreviewPlayback playback_;
  TCommandNameFunc commandName_;
  int language_;
  TBoardView* board_ = nullptr;
  QPushButton* playPause_ = nullptr;
  QLabel* command_ = nullptr;
  QTimer timer_;
  QElapsedTimer clock_;
};

}  // namespace banvero::preview
