#pragma once
// Every text of the flash plug-in, in English and Russian; language 1
// selects Russian, any other value the English text through the interface
// catalogue (plain English when none is installed).
#include <string>

namespace banvero {

enum class TFlashText {
  WindowCaption,
  FreeSize,  // %1 = bytes
  ColumnName,
  ColumnSize,
  ColumnDate,
  ColumnCrc,
  ErrorCaption,
  DriverError,
  FlashErrorCaption,
  AlreadyExists,
  FlashError,
  NoSpace,
  WarningCaption,
  LargeFile,
  ConfirmationCaption,
  DeleteQuestion,  // %1 = file name
  ClearAllCaption,
  ClearAllQuestion,
  InformationCaption,
  UnderConstruction,
  TableDamaged,
  CrcMismatch,
  CannotRead,   // %1 = path
  CannotWrite,  // %1 = path
  SecondCopy,
  NoStartFlag,
  StoreButton,
  UnpackButton,
  DeleteButton,
  PackButton,
  ClearButton,
  ToFlashButton,
  FromFlashButton,
  StoreHint,
  UnpackHint,
  DeleteHint,
  PackHint,
  ClearHint,
  ToFlashHint,
  FromFlashHint,
  StoreMenu,
  UnpackMenu,
  DeleteMenu,
  PackMenu,
  FormatMenu,
  NoModule,
  ClearAllLoses,   // %1 = number of files
  VerifyGood,
  VerifyDamaged,   // %1 = file names
  LookAgainButton,
  LookAgainHint,
  PackRiskAhead,     // %1 = file names
  PackRiskQuestion,
  RiskyMovesDone,    // %1 = file names
  RiskyLinksDone,    // %1 = number of links
  NoPortDriver,
  TableDamagedAsk,      // %1 = what is damaged
  DamagedHeader,
  DamagedEntry,         // %1 = row in the list
  RepairButton,
  FormatButton,
  CloseButton,
  FormatLosesQuestion,  // %1 = number of files
  RepairDropped,        // %1 = file names, each with why
  RepairFound,          // %1 = file names
  SameFileStored,       // %1 = stored name
};

inline constexpr int kRussian = 1;

// The text in the language; "%1" is replaced by `argument`.
std::string FlashText(TFlashText text, int language, const std::string& argument = {});

}  // namespace banvero
