#pragma once
// The captions of the preview window in English, Russian and Georgian, chosen
// by the language number of the parameter record (1 Russian, 2 Georgian).
namespace banvero::preview {

enum class TText { Title, Play, Pause, Restart, Speed, Close, Empty, Board, Command };

const char* Text(TText text, int language);

}  // namespace banvero::preview
