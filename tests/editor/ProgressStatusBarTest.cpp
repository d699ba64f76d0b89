// TsProgressStatusBar: its range rules and its place in the bar's panel drawing.
#include <QImage>
#include <QPainter>

#include "WindowFixture.h"
#include "about/sProgressStatusBar.h"
#include "editor/sStatusBar.h"

using namespace banvero;

// Adds nothing to the window fixture but a suite name of its own.
class ProgressStatusBarTest : public banvero::test::WindowTest {};

TEST_F(ProgressStatusBarTest, ProgressStaysInTheRange) {
  TsProgressStatusBar bar;
  // A new bar runs from 0 to 100, so 150 is cut to 100 and -5 below is raised to 0.
  bar.SetProgress(150);
  EXPECT_EQ(bar.Progress(), 100);
  bar.SetProgress(-5);
  EXPECT_EQ(bar.Progress(), 0);
  // The maximum stays at least one above the minimum: with a minimum of 0, a request for 0 gives
  // 1.
  bar.SetMax(0);
  EXPECT_EQ(bar.Max(), 1);
  bar.SetProgress(1);
  bar.SetMin(5);
  EXPECT_EQ(bar.Min(), 0);  // at most Max - 1
  // The maximum is raised first, or the minimum of 4 would be cut as 5 was. Progress, still 1,
  // then moves up to the new minimum.
  bar.SetMax(10);
  bar.SetMin(4);
  EXPECT_EQ(bar.Progress(), 4);
}

TEST_F(ProgressStatusBarTest, FilledWidthOfHalfOnA203PixelPanel) {
  TsProgressStatusBar bar;
  bar.SetProgress(50);
  EXPECT_EQ(bar.FilledWidth(203), 100);
}

TEST_F(ProgressStatusBarTest, OtherPanelsGoToThePreviousHandler) {
  TsStatusBar status(5);
  std::vector<int> drawnByPrevious;
  // Set before Loaded(), so that the progress bar finds this handler in place and passes the other
  // panels on to it.
  status.OnDrawPanel = [&](QPainter&, int panel, const QRect&) { drawnByPrevious.push_back(panel); };
  TsProgressStatusBar bar;
  bar.SetStatusBar(&status);
  bar.SetPanel(3);
  bar.SetShowPercent(true);
  bar.Loaded();
  EXPECT_TRUE(status.PanelAt(3).ownerDraw);
  // Panel 0 is owner-drawn too, which gives the earlier handler something to draw.
  status.SetPanelOwnerDraw(0, true);
  status.resize(600, 24);
  status.SetPanelWidth(3, 200);
  bar.SetProgress(50);
  QImage image(600, 24, QImage::Format_ARGB32);
  image.fill(Qt::white);
  status.render(&image);
  EXPECT_EQ(drawnByPrevious, std::vector<int>{0});
  // The left half of panel 3 is filled with the highlight colour, the right half is not.
  const QRect panel = status.PanelRect(3);
  const QColor highlight = status.palette().color(QPalette::Highlight);
  EXPECT_EQ(image.pixelColor(panel.left() + 10, panel.center().y()), highlight);
  EXPECT_NE(image.pixelColor(panel.right() - 10, panel.center().y()), highlight);
}
