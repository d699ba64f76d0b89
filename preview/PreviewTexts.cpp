#include "PreviewTexts.h"

namespace banvero::preview {

const char* Text(TText text, int language) {
  const bool russian = language == 1;
  switch (text) {
    case TText::Title: return russian ? "Просмотр программы" : "Preview";
    case TText::Play: return russian ? "Пуск" : "Play";
    case TText::Pause: return russian ? "Пауза" : "Pause";
    case TText::Restart: return russian ? "Сначала" : "Restart";
    case TText::Speed: return russian ? "Скорость:" : "Speed:";
    case TText::Close: return russian ? "Закрыть" : "Close";
    case TText::Empty: return russian ? "В программе нет команд для показа." : "The program shows nothing.";
  }
  return "";
}

}  // namespace banvero::preview
