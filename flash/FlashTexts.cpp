/*
 * Holds the window's texts in English and Russian and builds the finished string for a requested
 * text and language. FlashText takes a pair from Texts, picks the column and puts the argument in
 * place of %1. Russian comes straight from the table; any other non-empty text, including one
 * without a Russian column, goes through Tr with the English string as its key, so editing an
 * English text also changes what is looked up. Some messages quote button labels that stand in
 * other cases, and those have to change together.
 */
#include "flash/FlashTexts.h"

#include "core/Translation.h"

namespace banvero {

namespace {

// english must not be null, because FlashText reads its first character without a test; only
// russian may be missing.
struct TTextPair {
  const char* english;
  const char* russian;  // nullptr: the English text serves both
};

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// text added to TFlashText but not here. A text may hold one %1 per language, since FlashText
// replaces only the first.
TTextPair Texts(TFlashText text) {
  switch (text) {
    case TFlashText::WindowCaption: return {"Flash Sender", nullptr};
    // The number stands inside the English sentence and may stand elsewhere in another language,
    // so callers pass it as the argument instead of appending it. "512" gives "Flash-Module Free
    // Size: 512 Bytes."
    case TFlashText::FreeSize: return {"Flash-Module Free Size: %1 Bytes.", "Свободное место на Flash-Модуле: %1 Байт."};
    case TFlashText::ColumnName: return {"FileName:", "Имя файла:"};
    case TFlashText::ColumnSize: return {"Size:", "Размер:"};
    case TFlashText::ColumnDate: return {"Date:", "Дата:"};
    case TFlashText::ColumnCrc: return {"CRC-16", nullptr};
    case TFlashText::ErrorCaption: return {"Error", nullptr};
    case TFlashText::DriverError: return {"Can`t Initialize Driver", nullptr};
    case TFlashText::FlashErrorCaption: return {"Flash-Module Error", "Ошибка Flash-Модуля"};
    case TFlashText::AlreadyExists:
      return {"File already exists in FLASH. Rename file and try again.",
              "Файл с таким именем уже записан в модуле. Переименуйте файл и попробуйте еще раз."};
    case TFlashText::FlashError:
      return {"FLASH Error. Check connect with FLASH-Module.", "Ошибка Flash-Модуля. Проверьте соединительный кабель."};
    // Quotes the label of PackButton in both languages; renaming that button means changing this
    // message too.
    case TFlashText::NoSpace:
      return {"Not enought space in FLASH. Try \"Pack Space\" option or Delete unused files from FLASH.",
              "В модуле не хватает свободного места. Попробуйте уплотнить место опцией \"Упаковка\", либо удалите "
              "ненужные файлы из модуля."};
    case TFlashText::WarningCaption: return {"Warning", "Предупреждение"};
    case TFlashText::LargeFile:
      return {"The Size of a file exceeds 4000 bytes. It can cause occurrence of errors on the final device.\r\nContinue?",
              "Размер файла превышает 4000 байт. Запись файла в модуль может привести к ошибкам.\r\nПродолжить?"};
    case TFlashText::ConfirmationCaption: return {"Confirmation", "Подтверждение"};
    case TFlashText::DeleteQuestion: return {"Delete File \"%1\" from FLASH-Module?", "Удалить файл \"%1\" из модуля?"};
    case TFlashText::ClearAllCaption: return {"Confifmation", "Подтверждение"};
    case TFlashText::ClearAllQuestion:
      return {"This will Erase ALL Data From FLASH-Memory!!! Are You Sure?",
              "Эта операция очистит все содержимое FLASH-Модуля!!! Вы уверены?"};
    case TFlashText::InformationCaption: return {"Information", nullptr};
    case TFlashText::UnderConstruction: return {"Function under Construction yet. Sorry.", nullptr};
    // Quotes the label of ClearButton in both languages. Unlike TableDamagedAsk, this text has no
    // place for what is damaged and offers no choice.
    case TFlashText::TableDamaged:
      return {"The file table of the FLASH-Module is damaged. Restore the files you need to disk first. "
              "\"Clear All\" is the last step: it formats the module and every file on it is lost.",
              "Таблица файлов Flash-Модуля повреждена. Сначала извлеките нужные файлы на диск. "
              "\"Очистка\" — последний шаг: она форматирует модуль, и все файлы на нём будут потеряны."};
    case TFlashText::CrcMismatch:
      return {"The file was restored, but its data does not match the CRC stored in FLASH: the file may be damaged.",
              "Файл извлечён, но его данные не совпадают с контрольной суммой в модуле: файл может быть повреждён."};
    case TFlashText::CannotRead: return {"Cannot read the file \"%1\".", "Невозможно прочитать файл \"%1\"."};
    case TFlashText::CannotWrite: return {"Cannot write the file \"%1\".", "Невозможно записать файл \"%1\"."};
    // PassStartChecks shows this one when the lock is held elsewhere, and NoStartFlag for every
    // other result that is not Acquired.
    case TFlashText::SecondCopy:
      return {"The start of the second copy of the program is impossible.", "Запуск второй копии программы невозможен."};
    case TFlashText::NoStartFlag:
      return {"It is impossible to Create a starting flag. The start is impossible.",
              "Невозможно создать стартовый флаг. Запуск невозможен."};
    // In Qt button labels the ampersand makes the next letter an Alt shortcut. The English command
    // buttons use S, U, D, P and C, and LookAgainButton uses L, so a new label needs another
    // letter. The Russian labels of these buttons have none.
    case TFlashText::StoreButton: return {"&Store File", "Сохранить"};
    case TFlashText::UnpackButton: return {"&UnPack File", "Прочитать"};
    case TFlashText::DeleteButton: return {"&Delete File", "Удалить"};
    case TFlashText::PackButton: return {"&Pack Space", "Упаковка"};
    case TFlashText::ClearButton: return {" &Clear All", "Очистка"};
    case TFlashText::ToFlashButton: return {" Banvero --> Flash", nullptr};
    case TFlashText::FromFlashButton: return {" Banvero <-- Flash", nullptr};
    case TFlashText::StoreHint: return {"Store File to Flash-Module", "Сохранение файла с диска во Flash-модуле"};
    case TFlashText::UnpackHint: return {"Restore File from Flash-Module", "Извлечение файла из Flash-модуля на диск"};
    case TFlashText::DeleteHint: return {"Delete Selected File from Flash-Module", "Удаление файла из Flash-модуля"};
    case TFlashText::PackHint:
      return {"Pack Unused Space in Flash-Module", "Упаковка неиспользуемого пространства во Flash-модуле"};
    case TFlashText::ClearHint: return {"Formatting Flash-Module", "Полная очистка Flash-модуля"};
    case TFlashText::ToFlashHint:
      return {"Transfer File from Banvero to Flash-Module", "Пересылка открытого файла из Banvero во Flash-модуль"};
    case TFlashText::FromFlashHint:
      return {"Transfer File from Flash-Module to Banvero", "Пересылка файла из Flash-модуля на редактирование в Banvero"};
    // The pop-up menu stays English.
    case TFlashText::StoreMenu: return {"Store File", nullptr};
    case TFlashText::UnpackMenu: return {"UnPack File", nullptr};
    case TFlashText::DeleteMenu: return {"Delete File", nullptr};
    case TFlashText::PackMenu: return {"Pack Space", nullptr};
    case TFlashText::FormatMenu: return {"Format", nullptr};
    // Quotes the label of LookAgainButton in both languages, so the two must stay the same.
    case TFlashText::NoModule:
      return {"No FLASH-Module was found. Check the cable, then press \"Look Again\".",
              "Flash-Модуль не найден. Проверьте соединительный кабель и нажмите \"Искать\"."};
    // The Russian puts the count after a colon, so one wording fits 1, 2 or 5 files; before the
    // noun, each of these would need a different ending. The other Russian texts that take a count
    // do the same.
    case TFlashText::ClearAllLoses:
      return {"%1 files on the module will be lost.", "Будут потеряны файлы в модуле: %1."};
    case TFlashText::VerifyGood:
      return {"Every file on the FLASH-Module matches its CRC.",
              "Все файлы Flash-Модуля совпадают со своими контрольными суммами."};
    // The marks it speaks of are the background colour that TFlashGridModel gives to rows for
    // which FileDamaged answers true.
    case TFlashText::VerifyDamaged:
      return {"These files no longer match their CRC and are marked in the list: %1",
              "Эти файлы не совпадают со своими контрольными суммами и отмечены в списке: %1"};
    case TFlashText::LookAgainButton: return {"&Look Again", "Искать"};
    case TFlashText::LookAgainHint:
      return {"Look for the Flash-Module again after plugging it in",
              "Снова искать Flash-модуль после подключения"};
    // A warning to be shown before packing, while the user can still decline; it asks nothing
    // itself, and the question stands apart in PackRiskQuestion. RiskyMovesDone is its counterpart
    // in the past tense, for moves already made.
    case TFlashText::PackRiskAhead:
      return {"There is no room on the module for a spare copy of %1: packing moves them in place. Should the power "
              "fail while one of them moves, that file is lost; every other file stays.",
              "В модуле нет места для запасной копии файлов: %1. Упаковка переместит их на месте. Если во время "
              "перемещения одного из них пропадёт питание, этот файл будет потерян; остальные файлы сохранятся."};
    case TFlashText::PackRiskQuestion: return {"Pack anyway?", "Всё равно упаковать?"};
    case TFlashText::RiskyMovesDone:
      return {"Moved in place, without a spare copy (no room for one on the module): %1. \"Verify\" (key V) checks "
              "them.",
              "Перемещены на месте, без запасной копии (в модуле нет для неё места): %1. \"Проверка\" (клавиша V) "
              "проверит их."};
    // Speaks of links between entries, not of file data: what was at stake is that files drop out
    // of the list, whereas RiskyMovesDone concerns the files' contents.
    case TFlashText::RiskyLinksDone:
      return {"%1 links that cross a page end were rewritten in place (no room on the module for a spare copy); had "
              "the power failed then, the files behind them would have dropped out of the list.",
              "Ссылки, пересекающие границу страницы, перезаписаны на месте (в модуле нет места для запасной копии): "
              "%1. Если бы в этот момент пропало питание, файлы за ними выпали бы из списка."};
    // Module=, sim: and [Flash] are what the user types into the settings, so they are the same in
    // both languages; only the placeholder FILE is translated.
    case TFlashText::NoPortDriver:
      return {"This Windows version of the Flash Sender has no parallel-port driver, so it cannot reach a real "
              "Flash-Module. It works with a simulated module: set Module=sim:FILE in section [Flash] of Banvero.ini.",
              "В этой версии Flash Sender для Windows нет драйвера параллельного порта, поэтому она не может работать "
              "с настоящим Flash-Модулем. Она работает с имитацией модуля: укажите Module=sim:ФАЙЛ в разделе [Flash] "
              "файла Banvero.ini."};
    // Newer texts are marked for the interface catalogue, which also
    // carries them in the languages the table has no column for.
    case TFlashText::TableDamagedAsk:
      // Names the three choices by the labels of RepairButton, FormatButton and CloseButton below,
      // without their ampersands. The argument ends the first sentence, so it should carry no full
      // stop of its own: "entry 3" gives "is damaged: entry 3."
      return {N_("The file table of the Flash-Module is damaged: %1.\n\nRepair keeps every file that can still be "
                 "read. Format empties the table: every file is lost. Close leaves the module untouched."),
              "Таблица файлов Flash-Модуля повреждена: %1.\n\n«Исправить» сохранит все файлы, которые ещё можно "
              "прочитать. «Форматировать» очистит таблицу: все файлы будут потеряны. «Закрыть» оставит модуль "
              "нетронутым."};
    // This text and DamagedEntry are fragments, in lower case and without a full stop, so that
    // they fit after the colon in TableDamagedAsk.
    case TFlashText::DamagedHeader:
      return {N_("its header does not read as a formatted table"),
              "её заголовок не читается как заголовок отформатированной таблицы"};
    case TFlashText::DamagedEntry: return {N_("entry %1"), "запись %1"};
    // The shortcut letters of this button and the next two differ within each language, R, F and C
    // in English, so the three can stand together in one dialog.
    case TFlashText::RepairButton: return {N_("&Repair"), "&Исправить"};
    case TFlashText::FormatButton: return {N_("&Format"), "&Форматировать"};
    case TFlashText::CloseButton: return {N_("&Close"), "&Закрыть"};
    case TFlashText::FormatLosesQuestion:
      return {N_("Formatting loses %1 files on the Flash-Module. Format it anyway?"),
              "Форматирование уничтожит файлы во Flash-Модуле: %1. Всё равно форматировать?"};
    // The opposite case to RepairFound: here files are lost from the list, there files come back
    // to it. A single repair can give cause for both, so neither text claims to be the whole
    // result.
    case TFlashText::RepairDropped:
      return {N_("The repair could not keep these files: %1"), "Исправление не смогло сохранить эти файлы: %1"};
    case TFlashText::RepairFound:
      return {N_("The list no longer reached these files; the repair found them on the module and lists them "
                 "again: %1"),
              "Список больше не доходил до этих файлов; исправление нашло их в модуле и снова внесло в список: %1"};
    // "Content" rests on the CRC: FindStoredCopy compares size and CRC-16, not the bytes
    // themselves, and also requires a fitting short name and an older file on disk.
    case TFlashText::SameFileStored:
      return {N_("This file is already on the Flash-Module as %1 (same name, size and content)."),
              "Этот файл уже записан во Flash-Модуле как %1 (то же имя, размер и содержимое)."};
  }
  // Reached when the value matches no case above. The pair still has a non-null english, which
  // FlashText relies on.
  return {"", nullptr};
}

}  // namespace

std::string FlashText(TFlashText text, int language, const std::string& argument) {
  const TTextPair pair = Texts(text);
  // Russian is tested first, so Tr is not asked when the table has a Russian text. With Russian
  // chosen and no such text, the English string goes to Tr like that of any other language. An
  // empty English text gives an empty string without a call to Tr.
  std::string out = language == kRussian && pair.russian != nullptr ? pair.russian : (*pair.english != 0 ? Tr(pair.english) : std::string());
  // Searched after the language is chosen, so a translation can place %1 where its grammar needs
  // it.
  const std::size_t at = out.find("%1");
  // Replaced once and not searched again, so a file name that itself contains %1 comes through
  // unchanged. An empty argument simply removes the placeholder, and an argument for a text
  // without one is ignored.
  if (at != std::string::npos) out.replace(at, 2, argument);
  return out;
}

}  // namespace banvero
