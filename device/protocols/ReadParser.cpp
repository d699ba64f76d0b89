#include "device/protocols/ReadParser.h"

#include "core/CommandCatalogue.h"

namespace banvero {

namespace {

// The decimal text of a stored signed byte, as loading a file gives it.
std::string SignedByteText(std::uint8_t byte) {
  if (byte == 0x80) return "0";
  return std::to_string(byte > 0x80 ? byte - 256 : byte);
}

}  // namespace

TReadParser::Step TReadParser::Refill() {
  position_ = 0;
  buffer_ = {};
  if (ended_) return Step::Ended;
  if (++refills_ > kMaxReadRefills) return Step::Overflow;
  buffer_ = setup_.refill ? setup_.refill() : std::span<const std::uint8_t>();
  if (buffer_.empty()) {
    ended_ = true;  // the board stopped sending; nothing more will be asked for
    return Step::Ended;
  }
  return Step::Ok;
}

TReadParser::Step TReadParser::Advance() {
  ++position_;
  if (++consumed_ >= kMaxReadStreamBytes) return Step::Overflow;
  return position_ == buffer_.size() ? Refill() : Step::Ok;
}

TReadParser::Step TReadParser::Check() {
  return position_ == buffer_.size() ? Refill() : Step::Ok;
}

TReadParser::Step TReadParser::Collect(std::string& text) {
  for (;;) {
    if (Current() == 0x00) return Step::Ok;
    text.push_back(static_cast<char>(Current()));
    const Step step = Advance();
    if (step != Step::Ok) return step;
  }
}

void TReadParser::CountCommand() {
  counter_ = counter_ == 100 ? 0 : counter_ + 1;
  if (setup_.progress) setup_.progress(counter_);
}

void TReadParser::Deliver(std::uint8_t code, const std::string& text) {
  if (setup_.addCommand == nullptr) return;
  // A delay and a signed-byte value carry no text of their own: what follows
  // them up to the next lead byte is running text, as loading a file reads it.
  // Keeping it as their parameter would lose it on the next save.
  if (code == kDelayCode && !text.empty()) {
    setup_.addCommand(0, code, std::string());
    setup_.addCommand(0, kRunningString, text);
    return;
  }
  if (IsSignedByteCode(code)) {
    setup_.addCommand(0, code, text.empty() ? std::string("0") : SignedByteText(static_cast<std::uint8_t>(text[0])));
    if (text.size() > 1) setup_.addCommand(0, kRunningString, text.substr(1));
    return;
  }
  setup_.addCommand(0, code, text);
}

int TReadParser::Run(std::span<const std::uint8_t> first, std::size_t position) {
  buffer_ = first;
  position_ = position;
  // Only the end marker completes a read; silence leaves what came as a program cut short.
  auto finish = [](Step step) { return step == Step::Overflow ? 2 : kReadCutShort; };
  while (position_ < buffer_.size()) {
    const std::uint8_t lead = Current();
    std::uint8_t code = kRunningString;
    Step step = Advance();
    if (step != Step::Ok) return finish(step);
    if (lead != 0x00) {
      std::string text(1, static_cast<char>(lead));
      step = Collect(text);
      Deliver(code, text);
      CountCommand();
      if (step == Step::Overflow) return 2;
    } else {
      const std::uint8_t command = Current();
      if (command == 0x00) return 0;  // end marker
      step = Advance();
      if (step != Step::Ok) return finish(step);
      if (setup_.deviceByte == nullptr || setup_.deviceByte(setup_.library, command) == 0) return 2;
      code = command;
      const std::uint8_t first = Current();
      if (first != 0x00 && ParamLength(code, setup_.symbolsPerLine) != 0) {
        std::string text(1, static_cast<char>(first));
        step = Advance();
        if (step == Step::Ok) step = Collect(text);
        Deliver(code, text);
        CountCommand();
        if (step == Step::Overflow) return 2;
      } else {
        Deliver(code, std::string());
      }
    }
    step = Check();
    if (step != Step::Ok) return finish(step);
  }
  return kReadCutShort;
}

}  // namespace banvero
