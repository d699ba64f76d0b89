/*
 * Looks up a caption by its identifier and picks one of three languages, with English for any
 * language number other than 1 and 2.
 */
#include "PreviewTexts.h"

namespace banvero::preview {

namespace {

struct TWording {
  const char* english;
  const char* russian;
  const char* georgian;
};

TWording Wording(TText text) {
  switch (text) {
    case TText::Title: return {"Preview", "Просмотр программы", "პროგრამის გადახედვა"};
    case TText::Play: return {"Play", "Пуск", "გაშვება"};
    case TText::Pause: return {"Pause", "Пауза", "პაუზა"};
    case TText::Restart: return {"Restart", "Сначала", "თავიდან"};
    case TText::Speed: return {"Speed:", "Скорость:", "სიჩქარე:"};
    case TText::Close: return {"Close", "Закрыть", "დახურვა"};
    case TText::Empty:
      return {"The program shows nothing.", "В программе нет команд для показа.",
              "პროგრამაში საჩვენებელი ბრძანებები არ არის."};
    case TText::Board: return {"Board", "Табло", "ტაბლო"};
    case TText::Command: return {"Current command", "Текущая команда", "მიმდინარე ბრძანება"};
  }
  // Reached only for a value outside the enumeration; empty strings keep Text from ever returning
  // null.
  return {"", "", ""};
}

}  // namespace

const char* Text(TText text, int language) {
  // The local struct holds only pointers to string literals, so the returned pointer stays valid
  // after it is gone.
  const TWording wording = Wording(text);
  if (language == 1) return wording.russian;
  if (language == 2) return wording.georgian;
  return wording.english;
}

}  // namespace banvero::preview
