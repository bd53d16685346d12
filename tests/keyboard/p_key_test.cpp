#include "keyboard/p_key.h"

#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/keyboard.h"
#include "recording_graphics.h"

namespace {

// The default piano in a window, shown, with its note requests recorded and answered the way the piano
// window's note operation answers them: "play" shows the key pressed, "stop" released.
class DefaultPiano : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard.setGeometry(0, 0, 1040, 140);
    keyboard.Open();
    window.resize(1040, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // No key starts under the pointer. A key may be entered as the window shows, and Qt
    // drops a move to where an earlier test of this process left the pointer: move twice
    // so that the key gets its leave.
    QTest::mouseMove(&keyboard, kOffThePiano + QPoint(1, 0));
    QTest::mouseMove(&keyboard, kOffThePiano);
    QObject::connect(&keyboard, &Keyboard::ModifyNote, [this](const QString& action, int note) {
      requests.push_back(action.toStdString() + " " + std::to_string(note));
      if (action == "play") keyboard.KeyPressed(note - 20);
      if (action == "stop") keyboard.KeyReleased(note - 20);
    });
  }

  std::vector<std::string> paintOf(int index) {
    RecordingGraphics g;
    keyboard.PKey1(index)->PaintKey(g);
    return g.calls;
  }

  static constexpr QPoint kOffThePiano{500, 180};

  QWidget window;  // below the piano, the pointer is on no key
  Keyboard& keyboard = *new Keyboard(&window);
  std::vector<std::string> requests;
};

TEST_F(DefaultPiano, PaintKeyDrawsTheOutlinesAndFillsOfEachKind) {
  struct KindCase {
    int index;
    const char* type;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> whiteLetter = {"setForeColor 000000", "setTextFont Monaco", "setTextSize 16",
                                                "DrawString \"A\" 5 130 0 false"};
  auto with = [](std::vector<std::string> shape, const std::vector<std::string>& letter) {
    shape.insert(shape.begin(), {"setPenWidth 1", "setPenHeight 1"});
    shape.insert(shape.end(), letter.begin(), letter.end());
    return shape;
  };
  const KindCase cases[] = {
      {7, "black",
       with({"setForeColor 191919", "DrawRoundRect 0 0 14 84 3 3", "setForeColor 000000",
             "FillRoundRect 1 1 12 82 3 3"},
            {"setForeColor FFFFFF", "setTextFont Monaco", "setTextSize 16", "DrawString \"A\" 2 74 0 false"})},
      {1, "white_left",
       with({"setForeColor 000000", "DrawRoundRect 0 0 13 140 3 3", "DrawRoundRect 0 84 20 56 3 3",
             "setForeColor FFFFFF", "FillRect 1 1 11 138", "FillRect 1 85 18 54"},
            whiteLetter)},
      {3, "white_right",
       with({"setForeColor 000000", "DrawRoundRect 7 0 13 140 3 3", "DrawRoundRect 0 84 20 56 3 3",
             "setForeColor FFFFFF", "FillRect 8 1 11 138", "FillRect 1 85 18 54"},
            whiteLetter)},
      {6, "white_center",
       with({"setForeColor 000000", "DrawRoundRect 6 0 6 140 3 3", "DrawRoundRect 0 84 20 56 3 3",
             "setForeColor FFFFFF", "FillRect 7 1 4 138", "FillRect 1 85 18 54"},
            whiteLetter)},
      {88, "white_solid",
       with({"setForeColor 000000", "DrawRoundRect 0 0 20 140 3 3", "setForeColor FFFFFF", "FillRect 1 1 18 138"},
            whiteLetter)},
  };
  for (const KindCase& c : cases) {
    ASSERT_EQ(keyboard.PKey1(c.index)->keyType.toStdString(), c.type);
    EXPECT_EQ(paintOf(c.index), c.calls) << c.type;
  }
}

TEST_F(DefaultPiano, HighlightFillsWithTheHighlightColourAndPenAndCornerAreResetFirst) {
  const std::vector<std::string> shapesOnly = {"setForeColor", "DrawRoundRect", "FillRoundRect", "FillRect"};
  PKey* black = keyboard.PKey1(7);
  black->isDown = true;
  black->pen = 4;
  black->corner = 9;
  RecordingGraphics g;
  black->PaintKey(g);
  EXPECT_EQ(g.only(shapesOnly), (std::vector<std::string>{"setForeColor 191919", "DrawRoundRect 0 0 14 84 3 3",
                                                          "setForeColor 66CCFF", "FillRoundRect 1 1 12 82 3 3",
                                                          "setForeColor FFFFFF"}));
  EXPECT_EQ(black->pen, 1);
  EXPECT_EQ(black->corner, 3);

  PKey* white = keyboard.PKey1(88);
  white->isHovered = true;
  RecordingGraphics h;
  white->PaintKey(h);
  EXPECT_EQ(h.only({"setForeColor"})[1], "setForeColor 66CCFF");
}

TEST_F(DefaultPiano, KeysWithoutAKindOrALetterDrawNothingOfThem) {
  const std::vector<std::string> drawing = {"DrawRoundRect", "FillRoundRect", "FillRect", "DrawString"};
  PKey unplaced(0, nullptr);  // like the template member: no kind, neither white nor black
  RecordingGraphics g;
  unplaced.PaintKey(g);
  EXPECT_EQ(unplaced.keyLetter, "A");
  EXPECT_TRUE(g.only(drawing).empty());

  keyboard.PKey1(40)->keyLetter.clear();
  RecordingGraphics h;
  keyboard.PKey1(40)->PaintKey(h);
  EXPECT_TRUE(h.only({"DrawString"}).empty());
  EXPECT_EQ(h.only(drawing).size(), 4u);
}

QRgb rgb(std::uint32_t value) { return qRgb(value >> 16, (value >> 8) & 0xFF, value & 0xFF); }

TEST_F(DefaultPiano, GrabbedPixelsShowTheOutlinesWhereTheWorkedExampleSays) {
  keyboard.PaintAllKeys({}, {}, "Mid");  // no letters in the way
  const QImage piano = keyboard.grab().toImage();
  struct Pixel {
    int x, y;
    std::uint32_t colour;
    const char* what;
  };
  // Key 6 (D1, white_center) starts at 60, its black neighbours at 53 and 73.
  const Pixel pixels[] = {
      {60 + 6, 40, 0x191919, "D1's upper outline column is under C#1's outline"},
      {60 + 7, 40, 0xFFFFFF, "D1's upper fill"},
      {60 + 10, 40, 0xFFFFFF, "D1's upper fill, right"},
      {60 + 11, 40, 0x000000, "D1's upper outline, right"},
      {60 + 13, 40, 0x191919, "D#1's left outline"},
      {60 + 6, 100, 0xFFFFFF, "D1's lower fill"},
      {60 + 0, 100, 0x000000, "D1's lower outline, left"},
      {60 + 19, 100, 0x000000, "D1's lower outline, right"},
      {60 + 15, 84, 0x000000, "D1's lower outline, top"},
      {60 + 8, 84, 0xFFFFFF, "D1's upper fill covers the lower outline's top"},
      {60 + 8, 139, 0x000000, "D1's lower outline, bottom"},
      {53 + 0, 40, 0x191919, "C#1's left outline"},
      {53 + 5, 40, 0x000000, "C#1's fill"},
      {53 + 5, 83, 0x191919, "C#1's bottom outline"},
      {53 + 5, 85, 0xFFFFFF, "below C#1, the lower fill of C1"},
  };
  for (const Pixel& p : pixels)
    EXPECT_EQ(piano.pixel(p.x, p.y), rgb(p.colour)) << p.what << " at " << p.x << "," << p.y;

  // The corner arcs cut the corner pixels of both of D1's outlines.
  const QImage d1 = keyboard.PKey1(6)->grab().toImage();
  EXPECT_EQ(d1.pixel(7, 0), rgb(0x000000));
  EXPECT_NE(d1.pixel(6, 0), rgb(0x000000));
  EXPECT_NE(d1.pixel(0, 84), rgb(0x000000));
  EXPECT_EQ(d1.pixel(1, 84), rgb(0x000000));
}

TEST_F(DefaultPiano, LetterIsDrawnBlackOnWhiteAndWhiteOnBlack) {
  keyboard.PKey1(7)->keyLetter = "W";
  keyboard.PKey1(6)->keyLetter = "W";
  auto inked = [](const QImage& image, QRect area, QRgb ink) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.pixel(x, y) == ink) return true;
    return false;
  };
  // The letter stands above its baseline: white from y 60 to 73 on the black key, black
  // from 116 to 129 on the white key.
  EXPECT_TRUE(inked(keyboard.PKey1(7)->grab().toImage(), QRect(1, 60, 12, 14), rgb(0xFFFFFF)));
  EXPECT_TRUE(inked(keyboard.PKey1(6)->grab().toImage(), QRect(1, 116, 18, 14), rgb(0x000000)));
}

// A point inside key index, away from the black keys unless it is one.
QPoint on(Keyboard& keyboard, int index) {
  const PKey* key = keyboard.PKey1(index);
  return key->geometry().center() + QPoint(0, key->isBlack ? 0 : 50);
}

TEST_F(DefaultPiano, PressPlaysTheKeysNoteAndTheBlackKeyTakesPressesInsideItsRectangle) {
  struct PressCase {
    QPoint at;
    const char* request;
  };
  const PressCase cases[] = {
      {on(keyboard, 1), "play 21"},   {on(keyboard, 40), "play 60"}, {on(keyboard, 88), "play 108"},
      {on(keyboard, 2), "play 22"},
      {QPoint(62, 20), "play 25"},  // D1's column under the right half of C#1 (53 to 66)
      {QPoint(62, 100), "play 26"},  // the same column below the black key is D1's
  };
  for (const PressCase& c : cases) {
    requests.clear();
    QTest::mousePress(&keyboard, Qt::LeftButton, {}, c.at);
    const std::vector<std::string> pressRequests = requests;
    QTest::mouseRelease(&keyboard, Qt::LeftButton, {}, c.at);
    ASSERT_FALSE(pressRequests.empty());
    EXPECT_EQ(pressRequests.back(), c.request) << c.at.x() << "," << c.at.y();
  }
}

TEST_F(DefaultPiano, SlidingOffAPressedKeyStopsItsNoteOnce) {
  QTest::mouseMove(&keyboard, on(keyboard, 1));
  requests.clear();
  QTest::mousePress(&keyboard, Qt::LeftButton, {}, on(keyboard, 1));
  EXPECT_TRUE(keyboard.PKey1(1)->isDown);
  QTest::mouseMove(&keyboard, on(keyboard, 1) + QPoint(3, 0));  // still on the key
  QTest::mouseMove(&keyboard, on(keyboard, 3));                 // off it, button held
  EXPECT_EQ(requests, (std::vector<std::string>{"play 21", "stop 21"}));
  EXPECT_FALSE(keyboard.PKey1(1)->isDown);
  EXPECT_FALSE(keyboard.PKey1(1)->isHovered);

  QTest::mouseMove(&keyboard, on(keyboard, 4));
  QTest::mouseRelease(&keyboard, Qt::LeftButton, {}, on(keyboard, 4));
  // Qt's own leave after the release must not stop the note a second time, and dragging
  // over other keys plays nothing.
  EXPECT_EQ(requests, (std::vector<std::string>{"play 21", "stop 21"}));
  EXPECT_TRUE(keyboard.PKey1(4)->isHovered);
}

TEST_F(DefaultPiano, SlidingFromAWhiteKeyOntoTheBlackKeyAboveItLeavesTheWhiteKey) {
  QTest::mouseMove(&keyboard, QPoint(62, 100));
  requests.clear();
  QTest::mousePress(&keyboard, Qt::LeftButton, {}, QPoint(62, 100));
  QTest::mouseMove(&keyboard, QPoint(62, 20));  // inside D1's rectangle, on C#1
  EXPECT_EQ(requests, (std::vector<std::string>{"play 26", "stop 26"}));
  QTest::mouseRelease(&keyboard, Qt::LeftButton, {}, QPoint(62, 20));
}

TEST_F(DefaultPiano, PointerCrossingKeysItDidNotPressEndsNoNoteAndLeavesThemShownSounding) {
  keyboard.KeyPressed(40);  // a computer key holds the note
  requests.clear();
  QTest::mouseMove(&keyboard, on(keyboard, 39));
  QTest::mouseMove(&keyboard, on(keyboard, 40));
  EXPECT_TRUE(keyboard.PKey1(40)->isHovered);
  QTest::mouseMove(&keyboard, on(keyboard, 42));
  QTest::mouseMove(&keyboard, kOffThePiano);
  EXPECT_EQ(requests, std::vector<std::string>{});
  EXPECT_FALSE(keyboard.PKey1(40)->isHovered);
  EXPECT_TRUE(keyboard.PKey1(40)->isDown);

  // A key pressed and left ends its note; crossing it again afterwards does not.
  QTest::mousePress(&keyboard, Qt::LeftButton, {}, on(keyboard, 42));
  QTest::mouseRelease(&keyboard, Qt::LeftButton, {}, on(keyboard, 42));
  QTest::mouseMove(&keyboard, on(keyboard, 44));
  QTest::mouseMove(&keyboard, on(keyboard, 42));
  QTest::mouseMove(&keyboard, on(keyboard, 44));
  EXPECT_EQ(requests, (std::vector<std::string>{"play 62", "stop 62"}));
}

TEST_F(DefaultPiano, EnteringABlackKeyClearsTheHoverOfEveryOtherKeyButAWhiteKeyDoesNot) {
  QTest::mouseMove(&keyboard, on(keyboard, 1));
  keyboard.PKey1(50)->isHovered = true;  // stale hovers, as left under a black key
  keyboard.PKey1(60)->isHovered = true;
  keyboard.KeyPressed(70);

  QTest::mouseMove(&keyboard, on(keyboard, 3));  // white: others keep their hover
  EXPECT_TRUE(keyboard.PKey1(50)->isHovered);
  EXPECT_TRUE(keyboard.PKey1(3)->isHovered);

  QTest::mouseMove(&keyboard, on(keyboard, 5));  // black
  for (int k = 1; k <= 88; ++k) EXPECT_EQ(keyboard.PKey1(k)->isHovered, k == 5) << k;
  EXPECT_TRUE(keyboard.PKey1(70)->isDown);  // a sounding key keeps its highlight
}

TEST_F(DefaultPiano, KeysTakeNoFocus) {
  for (int k = 1; k <= 88; ++k) EXPECT_EQ(keyboard.PKey1(k)->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(keyboard.focusPolicy(), Qt::NoFocus);
}

}  // namespace
