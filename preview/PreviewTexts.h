#pragma once
// The captions of the preview window in English and Russian, chosen by the
// language number of the parameter record (1 = Russian).
namespace banvero::preview {

enum class TText { Title, Play, Pause, Restart, Speed, Close, Empty };

const char* Text(TText text, int language);

}  // namespace banvero::preview
