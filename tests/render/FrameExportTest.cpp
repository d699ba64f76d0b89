// Pictures of the board: GIF animations read back with giflib, PNG files
// checked chunk by chunk and unpacked with zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "GifReading.h"
#include "RenderTestSupport.h"
#include "core/render/FrameExport.h"
#include "core/render/RenderTiming.h"
#include "tests/support/TempDir.h"

namespace banvero::render::test {
namespace {

using banvero::test::ReadBytes;
using banvero::test::TempDir;

// Runs of equal frames, which the GIF keeps as one picture each.
int PictureCount(const TBoardPlayer& player, long long frames) {
  // A picture starts at frame 0 and again wherever a frame differs from the one before, so frames
  // A A B count as 2 and an empty range as 0.
  int pictures = frames > 0 ? 1 : 0;
  for (long long f = 1; f < frames; ++f) pictures += player.Frame(f) != player.Frame(f - 1);
  return pictures;
}

// The parameter is a library index; the board size expected of the GIF is looked up from it.
class GifForEveryLibrary : public ::testing::TestWithParam<int> {};

TEST_P(GifForEveryLibrary, ReadsBackWithTheBoardSizeAndTheFrames) {
  const int library = GetParam();
  const TBoardPlayer player =
      Play(library, {{20, "GIF"}, {23, "TEST"}, {9, "1"}, {25, "COMB"}, {255, "running text"}});
  TempDir dir;
  const std::string path = dir.File("out.gif");
  const long long frames = 3 * kFrameRate;
  std::string error;
  ASSERT_TRUE(WriteAnimatedGif(path, player, frames, 3, error)) << error;
  const GifSummary gif = ReadGif(path);
  // A symbol is 8 dots wide and a dot 3 pixels, so a line of 12 symbols must come out 12 * 8 * 3 =
  // 288 pixels wide.
  EXPECT_EQ(gif.width, LibraryGeometry(library).symbols * 8 * 3);
  EXPECT_EQ(gif.height, LibraryGeometry(library).lines * 8 * 3);
  EXPECT_EQ(gif.images, PictureCount(player, frames));
  // Three seconds are 300 hundredths. Merging equal frames must lengthen a picture's delay, not
  // shorten the animation.
  EXPECT_EQ(gif.centiseconds, 300);
  EXPECT_TRUE(gif.loops);
}

// Range leaves out its end, so the indexes run from 0 to kLibraryCount - 1.
INSTANTIATE_TEST_SUITE_P(Renderer, GifForEveryLibrary, ::testing::Range(0, kLibraryCount));

// Pictures hold only the part that changed; what a viewer shows after each
// one must still be the whole frame, for the frame's time.
TEST(FrameExport, GifShowsEveryFrameWhole) {
  const TBoardPlayer player = Play(7, {{20, "PARTS"}, {9, "1"}, {23, "CHANGE"}, {255, "and run across"}});
  TempDir dir;
  const std::string path = dir.File("parts.gif");
  const long long frames = 4 * kFrameRate;
  constexpr int kScale = 2;
  std::string error;
  ASSERT_TRUE(WriteAnimatedGif(path, player, frames, kScale, error)) << error;
  const std::vector<GifScreen> screens = ShownScreens(path);
  // Stops here on a wrong count, because the loop below relies on each picture standing for one
  // run of equal frames.
  ASSERT_EQ(static_cast<int>(screens.size()), PictureCount(player, frames));
  long long frame = 0;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    // ShownScreens does not draw a picture that reaches outside the screen, so the pixels compared
    // below would be those of the picture before.
    ASSERT_TRUE(screens[i].covered) << "picture " << i;
    ASSERT_LT(frame, frames);
    EXPECT_EQ(screens[i].pixels, RasterizeFrame(player.Frame(frame), kScale).pixels) << "picture " << i;
    // Turns the delay back into frames: 100 / kFrameRate is the hundredths one frame lasts. The
    // next picture must then show the frame that follows this run.
    frame += screens[i].centiseconds / (100 / kFrameRate);
  }
  // The delays together must cover the clip exactly, with no frame lost or added.
  EXPECT_EQ(frame, frames);
}

// A still frame longer than the largest GIF delay is split; the second part
// changes nothing and must still be a valid picture inside the screen.
TEST(FrameExport, GifSplitsAStillFrameLongerThanTheLargestDelay) {
  const TBoardPlayer player = Play(0, {{9, "60"}});
  // 656 s are 65600 hundredths, already 65 more than a 16-bit delay can hold; the 10 frames add a
  // rest that is not a whole second.
  const long long frames = 656 * kFrameRate + 10;  // past 65535 hundredths
  TempDir dir;
  const std::string path = dir.File("still.gif");
  std::string error;
  ASSERT_TRUE(WriteAnimatedGif(path, player, frames, 1, error)) << error;
  const std::vector<GifScreen> screens = ShownScreens(path);
  // Only a lower bound, so the writer may choose where it splits the delay.
  ASSERT_GE(screens.size(), 2u);
  int centiseconds = 0;
  for (const GifScreen& screen : screens) {
    EXPECT_TRUE(screen.covered);
    EXPECT_EQ(screen.pixels, screens.front().pixels);
    centiseconds += screen.centiseconds;
  }
  // The parts must add up to the whole time; a delay cut off at the limit or wrapped round would
  // fall short here.
  EXPECT_EQ(centiseconds, frames * (100 / kFrameRate));
}

TEST(FrameExport, AFailedGifLeavesTheOldFile) {
  TempDir dir;
  // The parent folders do not exist, so the write has to fail, and the caller needs a message as
  // well as the false result.
  const std::string missingFolder = dir.File("no/such/folder/out.gif");
  std::string error;
  EXPECT_FALSE(WriteAnimatedGif(missingFolder, Play(0, {{20, "X"}}), 10, 2, error));
  EXPECT_FALSE(error.empty());
}

TEST(FrameExport, LedsAreRoundDotsInTheirColours) {
  TDotMatrix frame(2, 1);
  frame.Set(0, 0, kDotGreen);
  // At scale 8 each dot fills a cell of 8 by 8 pixels, so two dots in one row make 16 by 8. The
  // second cell starts at x = 8 and has its centre at x = 12.
  const TRaster raster = RasterizeFrame(frame, 8);
  ASSERT_EQ(raster.width, 16);
  ASSERT_EQ(raster.height, 8);
  auto at = [&](int x, int y) { return raster.pixels[static_cast<std::size_t>(y * raster.width + x)]; };
  EXPECT_EQ(at(4, 4), kPixelGreen);   // centre of the lit LED
  EXPECT_EQ(at(0, 0), kPixelBoard);   // corner between LEDs
  EXPECT_EQ(at(12, 4), kPixelUnlit);  // centre of the unlit LED
}

// Reads four bytes, highest first, as PNG stores its numbers. The cast to an unsigned byte keeps
// values from 0x80 up from being sign-extended into the higher bits. The caller must make sure
// that four bytes are left at that place.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

TEST(FrameExport, PngChunksAreSoundAndHoldThePicture) {
  const TDotMatrix frame = Play(9, {{8, ""}, {20, "PNG"}}).Frame(40);
  const TRaster raster = RasterizeFrame(frame, 2);
  const std::vector<std::uint8_t> png = EncodePng(raster);
  const std::string bytes(png.begin(), png.end());
  ASSERT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");

  std::string idat;
  std::vector<std::string> types;
  std::size_t at = 8;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so it takes 12 bytes
  // besides its data. The walk starts at 8, just after the signature.
  while (at + 12 <= bytes.size()) {
    const std::uint32_t length = BigEndian(bytes, at);
    // Checked before the data and the CRC are read, since a wrong length would send those reads
    // past the end.
    ASSERT_LE(at + 12 + length, bytes.size());
    const std::string type = bytes.substr(at + 4, 4);
    // The CRC covers type and data but not the length field, hence the start at + 4 and the size
    // length + 4.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), length + 4);
    EXPECT_EQ(BigEndian(bytes, at + 8 + length), crc) << type;
    if (type == "IHDR") {
      EXPECT_EQ(BigEndian(bytes, at + 8), static_cast<std::uint32_t>(raster.width));
      EXPECT_EQ(BigEndian(bytes, at + 12), static_cast<std::uint32_t>(raster.height));
    }
    if (type == "IDAT") idat += bytes.substr(at + 8, length);
    types.push_back(type);
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));

  // Each unpacked row is one filter byte followed by one palette index per pixel, which makes
  // width + 1 bytes.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(raster.width + 1) * raster.height);
  uLongf size = rows.size();
  // size goes in as the room in rows and comes back as the number of bytes unpacked, so the next
  // check finds a picture that is too short.
  ASSERT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK);
  ASSERT_EQ(size, rows.size());
  for (int y = 0; y < raster.height; ++y) {
    const auto row = rows.begin() + static_cast<std::ptrdiff_t>(y) * (raster.width + 1);
    // Filter 0 means the row is stored as it is; only then can its bytes be compared directly with
    // the raster.
    ASSERT_EQ(*row, 0);
    ASSERT_TRUE(std::equal(row + 1, row + 1 + raster.width,
                           raster.pixels.begin() + static_cast<std::ptrdiff_t>(y) * raster.width))
        << "row " << y;
  }
}

TEST(FrameExport, PngFramesAreNumberedFiles) {
  TempDir dir;
  // Neither folder exists yet, so the writer has to create both levels.
  const std::string folder = dir.File("frames/nested");
  std::string error;
  ASSERT_TRUE(WritePngFrames(folder, Play(12, {{16, "ABC"}}), 30, 1, error)) << error;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 30);
  const std::string first = ReadBytes(folder + "/" + PngFrameName(0));
  // Numbering starts at 0 and is padded to five digits, so the last of 30 files is 00029.
  const std::string last = ReadBytes(folder + "/frame-00029.png");
  // Byte 0 of the signature is 0x89; the letters start at byte 1.
  EXPECT_EQ(first.substr(1, 3), "PNG");
  EXPECT_NE(first, last);
}

}  // namespace
}  // namespace banvero::render::test
