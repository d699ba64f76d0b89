#pragma once
// A Qt application on the offscreen platform for the tests of the editor's
// small windows, and the glyphs they draw from.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/FontStream.h"
#include "editor/GlyphBitmaps.h"

namespace banvero::test {

inline void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "editor-dialog-tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

class DialogTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { EnsureApplication(); }

 protected:
  void SetUp() override { glyphs_.Build(font_); }
  TFontStream font_;
  TGlyphBitmaps glyphs_;
};

}  // namespace banvero::test
