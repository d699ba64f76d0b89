// Build-time tool: turns the editor's PNG icons into a C++ table of their
// pixels, so the editor shows them without running an image reader at start
// (which loads and asks every image-format plug-in Qt has for each icon).
// Usage: banvero-icon-pixels OUTPUT.cpp ICON.png...
#include <QFileInfo>
#include <QImage>
#include <cstdio>

namespace {

bool WriteIcon(std::FILE* out, const char* path, int index) {
  const QImage image = QImage(QString::fromLocal8Bit(path), "PNG").convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) {
    std::fprintf(stderr, "banvero-icon-pixels: cannot read %s as PNG\n", path);
    return false;
  }
  std::fprintf(out, "const std::uint32_t kPixels%d[] = {", index);
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) std::fprintf(out, "%s0x%08x", (x + y) ? "," : "", line[x]);
  }
  std::fprintf(out, "};\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: banvero-icon-pixels OUTPUT.cpp ICON.png...\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Generated from editor/icons/*.png by banvero-icon-pixels.\n"
                    "#include \"editor/IconPixels.h\"\n\nnamespace banvero {\nnamespace {\n");
  bool ok = true;
  for (int i = 2; i < argc && ok; ++i) ok = WriteIcon(out, argv[i], i - 2);
  std::fprintf(out, "}  // namespace\n\nconst TIconPixels kIconPixels[] = {\n");
  for (int i = 2; i < argc && ok; ++i) {
    const QImage image(QString::fromLocal8Bit(argv[i]), "PNG");
    std::fprintf(out, "    {\"%s\", %d, %d, kPixels%d},\n", qPrintable(QFileInfo(argv[i]).completeBaseName()),
                 image.width(), image.height(), i - 2);
  }
  std::fprintf(out, "};\nconst int kIconCount = %d;\n\n}  // namespace banvero\n", argc - 2);
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::remove(argv[1]);
  return ok ? 0 : 1;
}
