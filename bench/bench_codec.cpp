// Encode and decode throughput of a typical program and of the largest file,
// min and median over several passes, decoding against encoding in the same
// run (passes alternate). Prints "<name> <value> <unit>" lines.
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/Codec.h"
#include "core/CommandCatalogue.h"

using namespace banvero;

namespace {

struct Command {
  std::uint8_t code;
  std::string text;
};
using Document = std::vector<Command>;

constexpr int kPasses = 9;

void Get(TContext context, int index, std::uint8_t& code, std::string& text) {
  const auto& doc = *reinterpret_cast<const Document*>(context);
  code = doc[index].code;
  text = doc[index].text;
}

// What a receiver of decoded commands at least does: look at the code and the
// text. Storing them is the receiver's cost, not the codec's.
struct Tally {
  std::size_t commands = 0;
  std::size_t bytes = 0;
};

void Count(TContext context, std::uint8_t code, const std::string& text) {
  auto& tally = *reinterpret_cast<Tally*>(context);
  tally.commands += code;
  tally.bytes += text.size();
}

// A typical board program of library 1 (16 symbols): effects with texts,
// delays and running text, about `bytes` encoded.
Document MakeDocument(std::size_t bytes) {
  std::mt19937 random(7);
  Document doc;
  const int effects[] = {13, 14, 15, 16, 18, 20, 22, 23, 24, 25, 30, 36, 40};
  std::size_t size = 2;
  while (size < bytes) {
    Command command{static_cast<std::uint8_t>(effects[random() % 13]), "SALE -20% TODAY"};
    if (random() % 4 == 0) command = {9, std::to_string(1 + random() % 5)};
    if (random() % 6 == 0) command = {255, std::string(40 + random() % 80, 'R')};
    size += command.code == 9 ? 2 * std::stoul(command.text) : 2 + std::max<std::size_t>(command.text.size(), 16);
    doc.push_back(command);
  }
  return doc;
}

template <typename F>
double SecondsPerRun(F&& run, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

struct Passes {
  std::vector<double> encode, decode, ratio;
};

double Min(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Encode and decode in turns, several passes, so drift falls on both alike.
Passes Measure(const Document& doc, int repeats, std::size_t& streamSize) {
  const auto context = reinterpret_cast<TContext>(&doc);
  const int count = static_cast<int>(doc.size());
  TByteStream stream;
  EncodeCommands(context, 1, count, 16, &DeviceByte, &Get, stream);
  streamSize = stream.size();
  volatile std::size_t sink = 0;
  TByteStream out;
  Passes passes;
  for (int pass = 0; pass < kPasses; ++pass) {
    const double encode = SecondsPerRun(
        [&] {
          out.clear();
          EncodeCommands(context, 1, count, 16, &DeviceByte, &Get, out);
          sink = sink + out.size();
        },
        repeats);
    const double decode = SecondsPerRun(
        [&] {
          Tally tally;
          DecodeCommandStream(reinterpret_cast<TContext>(&tally), 1, stream.data(), stream.size(), &Count, 16);
          sink = sink + tally.bytes;
        },
        repeats);
    passes.encode.push_back(encode);
    passes.decode.push_back(decode);
    passes.ratio.push_back(encode / decode);
  }
  return passes;
}

void Print(const char* name, const Passes& passes, std::size_t size) {
  const double megabytes = static_cast<double>(size) / 1e6;
  std::printf("codec_%s_size %zu bytes\n", name, size);
  // The fastest pass is the best throughput; min of times = max of throughput.
  std::printf("codec_%s_encode_throughput_max %.1f MB/s\n", name, megabytes / Min(passes.encode));
  std::printf("codec_%s_encode_throughput_median %.1f MB/s\n", name, megabytes / Median(passes.encode));
  std::printf("codec_%s_decode_throughput_max %.1f MB/s\n", name, megabytes / Min(passes.decode));
  std::printf("codec_%s_decode_throughput_median %.1f MB/s\n", name, megabytes / Median(passes.decode));
  std::printf("codec_%s_decode_vs_encode_min %.2f x\n", name, Min(passes.ratio));
  std::printf("codec_%s_decode_vs_encode_median %.2f x\n", name, Median(passes.ratio));
}

}  // namespace

int main() {
  // A program of a few kilobytes as boards hold, and one of the largest size a file may have.
  std::size_t typicalSize = 0, largeSize = 0;
  const Passes typical = Measure(MakeDocument(4000), 5000, typicalSize);
  const Passes large = Measure(MakeDocument(kMaxStringFileSize / 2), 2, largeSize);
  Print("typical", typical, typicalSize);
  Print("large", large, largeSize);
  // Decoding a typical program against encoding it: above 1 when decoding is faster.
  std::printf("codec_decode_vs_encode %.2f x\n", Median(typical.ratio));
  return 0;
}
