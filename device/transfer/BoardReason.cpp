/*
 * Turns a board's outcome into a translated sentence. A lost line is reported ahead of the result
 * code, and only a refusal needs more than a fixed text: its function and exception are worded
 * separately, then set into a translated template. Templates carry %1 and %2 so that a translation
 * can reorder the values.
 */
#include "device/transfer/BoardReason.h"

#include "core/Translation.h"
#include "device/protocols/Exchanges.h"
#include "device/protocols/ProtocolRules.h"
#include "device/protocols/ReadParser.h"

namespace banvero {

namespace {

// The exception codes a board may give, as the ModBus rules name them.
const char* ExceptionName(int exception) {
  // N_ only marks these texts for translation; ModBusExceptionText passes the chosen one through
  // Tr.
  switch (exception) {
    case 1: return N_("illegal function");
    case 2: return N_("illegal data address");
    case 3: return N_("illegal data value");
    case 4: return N_("server device failure");
    case 5: return N_("acknowledge");
    case 6: return N_("server busy");
    default: return N_("an exception the protocol does not name");
  }
}

// Replaces the first %1 only; a text without the mark comes back unchanged.
std::string Filled(std::string text, const std::string& value) {
  const std::size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string Filled(std::string text, const std::string& first, const std::string& second) {
  // The second first, so a "%2" inside the first value is never taken for a mark.
  const std::size_t at = text.find("%2");
  if (at != std::string::npos) text.replace(at, 2, second);
  return Filled(std::move(text), first);
}

std::string RefusalText(const TBoardOutcome& board) {
  const std::string function = ModBusFunctionText(board.refusedFunction);
  // A negative exception means the code is unknown, as when IsModBusRefusal gives -1 for a frame
  // cut short or with a bad CRC.
  if (board.exception < 0) return Filled(Tr("the board refused %1 without naming an exception"), function);
  return Filled(Tr("the board refused %1 with %2"), function, ModBusExceptionText(board.exception));
}

}  // namespace

std::string ModBusFunctionText(int function) {
  const std::string number = Filled(Tr("function %1"), std::to_string(function));
  if (function == kModBusWriteRegisters) return number + " (" + Tr("write multiple registers") + ")";
  return number;
}

// The number stays in the text even when the code has no name, so 9 still reads as exception 9.
std::string ModBusExceptionText(int exception) {
  return Filled(Tr("exception %1"), std::to_string(exception)) + " (" + Tr(ExceptionName(exception)) + ")";
}

// The empty default lets a caller tell that the numbered messages apply.
std::string BoardReason(const TBoardOutcome& board) {
  if (board.lineLost) return Tr("the line was lost (the connection closed or the device went away)");
  switch (board.result) {
    case kReadCutShort: return Tr("the board stopped sending before the end of its program");
    case kResultNoProgram: return Tr("the board answered that it holds no program");
    case kResultRefused: return RefusalText(board);
    default: return {};
  }
}

}  // namespace banvero
