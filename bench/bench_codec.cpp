// Encode and decode throughput of 4 KB documents, against memcpy of the same
// bytes in the same run. Prints "<name> <value> <unit>" lines.
#include <chrono>
#include <cstdio>
#include <cstring>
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

void Get(TContext context, int index, std::uint8_t& code, std::string& text) {
  const auto& doc = *reinterpret_cast<const Document*>(context);
  code = doc[index].code;
  text = doc[index].text;
}

void Add(TContext context, std::uint8_t code, const std::string& text) {
  reinterpret_cast<Document*>(context)->push_back({code, text});
}

// A typical board program of library 1 (16 symbols): effects with texts,
// delays and running text, about 4 KB encoded.
Document MakeDocument() {
  std::mt19937 random(7);
  Document doc;
  const int effects[] = {13, 14, 15, 16, 18, 20, 22, 23, 24, 25, 30, 36, 40};
  std::size_t size = 2;
  while (size < 4000) {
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

}  // namespace

int main() {
  const Document doc = MakeDocument();
  TByteStream stream;
  EncodeCommands(reinterpret_cast<TContext>(&doc), 1, static_cast<int>(doc.size()), 16, &DeviceByte, &Get, stream);
  const double megabytes = static_cast<double>(stream.size()) / 1e6;
  const int repeats = 20000;

  volatile std::size_t sink = 0;
  const double encode = SecondsPerRun(
      [&] {
        TByteStream out;
        out.reserve(stream.size());
        EncodeCommands(reinterpret_cast<TContext>(&doc), 1, static_cast<int>(doc.size()), 16, &DeviceByte, &Get, out);
        sink = sink + out.size();
      },
      repeats);
  const double decode = SecondsPerRun(
      [&] {
        Document out;
        DecodeCommandStream(reinterpret_cast<TContext>(&out), 1, stream.data(), stream.size(), &Add, 16);
        sink = sink + out.size();
      },
      repeats);
  std::vector<std::uint8_t> copy(stream.size());
  const double memcpyTime = SecondsPerRun(
      [&] {
        std::memcpy(copy.data(), stream.data(), stream.size());
        sink = sink + copy[copy.size() / 2];
      },
      repeats * 10);

  std::printf("codec_document_size %zu bytes\n", stream.size());
  std::printf("codec_encode_throughput %.1f MB/s\n", megabytes / encode);
  std::printf("codec_decode_throughput %.1f MB/s\n", megabytes / decode);
  std::printf("codec_memcpy_throughput %.1f MB/s\n", megabytes / memcpyTime);
  std::printf("codec_encode_vs_memcpy %.4f x\n", memcpyTime / encode);
  std::printf("codec_decode_vs_memcpy %.4f x\n", memcpyTime / decode);
  return 0;
}
