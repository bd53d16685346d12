/*
 * Tests the range strip across the piano window in two ways. The pure drawing functions are
 * checked by recording every graphics call at fixed widths: the choice picture fills the chosen
 * third's box, and the hover picture outlines the third under the pointer and writes the click
 * prompt. The fixture then shows the real window, drives presses and real pointer moves, and reads
 * single pixels back from the screen. This checks that a press picks a range by thirds and
 * rebuilds the key map, and that the strip switches between the choice and hover pictures.
 */
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "piano_window/range_strip_pictures.h"
#include "widgets/canvas.h"
#include "recording_graphics.h"
#include "window1_fixture.h"

namespace {

using Calls = std::vector<std::string>;

struct BoxCase {
  int width;
  const char* range;  // the chosen range, or the third the pointer is over
  // Used only by the hover picture; each is chosen to fall in the same third as the range,
  // including the edges 0 and width minus 1.
  int pointerX;
  std::string outline, fill, text;
};

// The worked values at the design width, one white key wider (u = 21, odd: the half-pixel
// edges truncate) and the widest window.
const BoxCase kBoxes[] = {
    {1040, "Low", 100, "DrawRoundRect 10 12 420 25 3 3", "FillRoundRect 12 14 416 21 3 3",
     "DrawString \"<< Click to Change >>\" 145 31 170 false"},
    {1040, "Mid", 500, "DrawRoundRect 310 12 420 25 3 3", "FillRoundRect 312 14 416 21 3 3",
     "DrawString \"<< Click to Change >>\" 445 31 170 false"},
    {1040, "High", 900, "DrawRoundRect 610 12 420 25 3 3", "FillRoundRect 612 14 416 21 3 3",
     "DrawString \"<< Click to Change >>\" 745 31 170 false"},
    {1092, "Low", 364, "DrawRoundRect 10 12 441 25 3 3", "FillRoundRect 12 14 437 21 3 3",
     "DrawString \"<< Click to Change >>\" 156 31 170 false"},
    {1092, "Mid", 365, "DrawRoundRect 325 12 441 25 3 3", "FillRoundRect 327 14 437 21 3 3",
     "DrawString \"<< Click to Change >>\" 471 31 170 false"},
    {1092, "High", 728, "DrawRoundRect 640 12 441 25 3 3", "FillRoundRect 642 14 437 21 3 3",
     "DrawString \"<< Click to Change >>\" 786 31 170 false"},
    {2080, "Low", 0, "DrawRoundRect 20 12 840 25 3 3", "FillRoundRect 22 14 836 21 3 3",
     "DrawString \"<< Click to Change >>\" 375 31 170 false"},
    {2080, "Mid", 1040, "DrawRoundRect 620 12 840 25 3 3", "FillRoundRect 622 14 836 21 3 3",
     "DrawString \"<< Click to Change >>\" 975 31 170 false"},
    {2080, "High", 2079, "DrawRoundRect 1220 12 840 25 3 3", "FillRoundRect 1222 14 836 21 3 3",
     "DrawString \"<< Click to Change >>\" 1575 31 170 false"},
};

// Worked example at width 1040: the Low outline starts at x 10 and is 420 wide, and Mid and High
// start 300 and 600 further on. Each fill is the outline inset by 2 on every side, 12 14 416 21.
TEST(RangeStripPictures, ChoicePictureFillsTheChosenBoxInOrangeAtTheWorkedValues) {
  for (const BoxCase& c : kBoxes) {
    SCOPED_TRACE(std::to_string(c.width) + " " + c.range);
    RecordingGraphics g;
    range_strip::DrawChoicePicture(g, c.width, 400, 50, c.range);
    EXPECT_EQ(g.calls, (Calls{"setPenWidth 2", "setForeColor 004080",
                              "FillRect 0 0 " + std::to_string(c.width) + " 400",
                              "setForeColor FFCC66", c.outline, "setForeColor FF8000", c.fill}));
  }
}

TEST(RangeStripPictures, HoverPictureOutlinesTheThirdUnderThePointerWithItsText) {
  for (const BoxCase& c : kBoxes) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.pointerX));
    RecordingGraphics g;
    // The hover box is filled in the background colour, so only its outline stands out, and the
    // prompt is then drawn over it in white.
    range_strip::DrawHoverPicture(g, c.width, 400, 50, c.pointerX);
    EXPECT_EQ(g.calls, (Calls{"setPenWidth 2", "setForeColor 004080",
                              "FillRect 0 0 " + std::to_string(c.width) + " 400",
                              "setForeColor FFCC66", c.outline, "setForeColor 004080", c.fill,
                              "setForeColor FFFFFF", "setTextFont Monaco", "setTextSize 12",
                              c.text}));
  }
}

// The real window, shown on the offscreen platform; a fresh one for every test.
class RangeStripTest : public Window1Test {
 protected:
  void SetUp() override {
    Window1Test::SetUp();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    strip = window->MappingChoice;
  }
  // Waits until both the window and the strip report the new width, because the resize may take
  // effect only after events are processed.
  void setWidth(int width) {
    window->resize(width, window->height());
    QTRY_COMPARE(window->width(), width);
    QTRY_COMPARE(strip->width(), width);
  }

  // What the screen shows of the strip at (x, y), not a fresh rendering of it.
  QColor shown(int x, int y) {
    // Lets pending paints run first, so the grab sees the latest picture and not an older one.
    QCoreApplication::processEvents();
    const QPoint at = strip->mapTo(window, QPoint(x, y));
    // One pixel, grabbed at the strip point mapped into window coordinates.
    return window->screen()->grabWindow(window->winId(), at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
  }

  void movePointerTo(int x) {
    // y 25 lies inside the boxes' vertical span, 12 to 37 from an outline top of 12 and height of
    // 25; processing events delivers the move as hover.
    QCursor::setPos(strip->mapToGlobal(QPoint(x, 25)));
    QCoreApplication::processEvents();
  }

  widgets::Canvas* strip = nullptr;
};

TEST_F(RangeStripTest, PressChoosesTheRangeByThirdsAndRebuildsTheKeyMap) {
  struct Press {
    int width, x;
    const char* range;
    int noteOfQ;
  };
  // At width 1040 the thirds break between 346 and 347 and between 693 and 694; at 1092 they break
  // between 364 and 365 and between 727 and 728. The repeated last press re-chooses High and must
  // still rebuild the map and clear the held key.
  const Press presses[] = {
      {1040, 346, "Low", 21},  {1040, 347, "Mid", 47},  {1040, 693, "Mid", 47},
      {1040, 694, "High", 72}, {1092, 364, "Low", 21},  {1092, 365, "Mid", 47},
      {1092, 727, "Mid", 47},  {1092, 728, "High", 72}, {1092, 728, "High", 72},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.x));
    setWidth(p.width);
    window->kpDict["w"] = true;  // a key held down: the new map forgets it
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(p.x, 25));
    EXPECT_EQ(window->keyRangeChoice, p.range);
    // q's note shows which range's map was built: 21 for Low, 47 for Mid, 72 for High.
    EXPECT_EQ(window->kMap.value("q"), p.noteOfQ);
    EXPECT_FALSE(window->kpDict.value("w"));
  }
}

// Probes at the worked values (W 1040): the inside of each box, and the top edge of the
// "Low" outline.
TEST_F(RangeStripTest, ShowsTheChoiceAtRestAndTheHoverPictureWhileThePointerMoves) {
  const QColor background(0x00, 0x40, 0x80), outline(0xFF, 0xCC, 0x66), orange(0xFF, 0x80, 0x00);
  setWidth(1040);
  EXPECT_EQ(shown(520, 25), orange) << "Mid is chosen at start";
  EXPECT_EQ(shown(100, 25), background);

  movePointerTo(100);
  // y 12 is the top edge of the Low outline now drawn under the pointer.
  EXPECT_EQ(shown(100, 12), outline);
  EXPECT_EQ(shown(100, 25), background) << "the hover box is an outline only";
  EXPECT_EQ(shown(520, 25), background) << "the hover picture does not show the choice";

  strip->update();  // a paint request from the system
  // Even with the pointer still resting on the strip, a repaint draws the choice picture again.
  EXPECT_EQ(shown(520, 25), orange);

  // A fresh move brings the hover picture back around Mid, whose left edge is 310, and Low's
  // outline is gone.
  movePointerTo(500);
  EXPECT_EQ(shown(310, 25), outline);
  EXPECT_EQ(shown(100, 12), background);

  movePointerTo(100);
  QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(100, 25));
  // After the click Low is the choice: its box is orange and Mid's interior at x 700 is plain
  // background.
  EXPECT_EQ(shown(100, 25), orange);
  EXPECT_EQ(shown(700, 25), background);

  movePointerTo(900);
  QCursor::setPos(window->mapToGlobal(QPoint(900, 300)));  // off the strip, still in the window
  QCoreApplication::processEvents();
  // With the pointer off the strip the choice picture returns; x 620 on y 12 is High's outline top
  // edge, which must no longer be drawn.
  EXPECT_EQ(shown(100, 25), orange);
  EXPECT_EQ(shown(620, 12), background);
}

}  // namespace
