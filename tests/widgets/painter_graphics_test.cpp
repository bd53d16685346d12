/*
 * Tests widgets::PainterGraphics by drawing through it onto a white QImage and reading the pixels
 * back. The drawn helper renders each drawing into a fresh image and turns it into a grid of '.'
 * and '#', so the shape tests compare exact text pictures. The text tests cannot rely on exact
 * glyphs, so they reduce the grid to the rows holding ink (inkRows) or to the rightmost ink
 * column. The colour test reads pixel values directly.
 */
#include "widgets/painter_graphics.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Draws on a white image and returns it as text: '#' for each pixel that is not white.
std::string drawn(int width, int height, const std::function<void(widgets::Graphics&)>& draw) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter lives in an inner block so that it is destroyed, which ends painting, before the
    // image is read.
    QPainter painter(&image);
    widgets::PainterGraphics g(painter);
    draw(g);
  }
  std::string text;
  for (int y = 0; y < height; ++y) {
    // Any colour other than pure white counts as ink, so a faint edge pixel shows as '#' too.
    for (int x = 0; x < width; ++x) text += image.pixel(x, y) == qRgb(255, 255, 255) ? '.' : '#';
    text += '\n';
  }
  return text;
}

struct ShapeCase {
  const char* name;
  std::function<void(widgets::Graphics&)> draw;
  const char* pixels;
};

TEST(PainterGraphics, ShapesCoverExactlyTheirRectangleWithArcsCuttingTheCorners) {
  const ShapeCase cases[] = {
      {"outline, pen 1", [](widgets::Graphics& g) { g.DrawRoundRect(1, 1, 7, 5, 3, 3); },
       ".........\n"
       "..#####..\n"
       ".#.....#.\n"
       ".#.....#.\n"
       ".#.....#.\n"
       "..#####..\n"
       ".........\n"},
      {"outline, pen 2",
       [](widgets::Graphics& g) {
         // With a 2 by 2 pen, the expected picture has walls two pixels thick on every side of the
         // 7 by 6 box.
         g.setPenWidth(2);
         g.setPenHeight(2);
         g.DrawRoundRect(1, 1, 7, 6, 3, 3);
       },
       ".........\n"
       "..#####..\n"
       ".#######.\n"
       ".##...##.\n"
       ".##...##.\n"
       ".#######.\n"
       "..#####..\n"
       ".........\n"},
      {"outline, pen 2 wide and 1 high",
       [](widgets::Graphics& g) {
         // Only the width is set, so the side walls are two pixels wide while the top and bottom
         // stay one pixel high.
         g.setPenWidth(2);
         g.DrawRoundRect(1, 1, 7, 5, 3, 3);
       },
       ".........\n"
       "..#####..\n"
       ".##...##.\n"
       ".##...##.\n"
       ".##...##.\n"
       "..#####..\n"
       ".........\n"},
      {"rectangle fill", [](widgets::Graphics& g) { g.FillRect(2, 1, 4, 3); },
       ".........\n"
       "..####...\n"
       "..####...\n"
       "..####...\n"
       ".........\n"},
      {"rounded fill", [](widgets::Graphics& g) { g.FillRoundRect(1, 1, 7, 4, 3, 3); },
       ".........\n"
       "..#####..\n"
       ".#######.\n"
       ".#######.\n"
       "..#####..\n"
       ".........\n"},
      {"empty rectangles draw nothing",
       [](widgets::Graphics& g) {
         // Zero or negative widths and heights must leave the 4 by 3 image blank.
         g.FillRect(1, 1, 0, 3);
         g.DrawRoundRect(1, 1, 3, 0, 3, 3);
         g.FillRoundRect(1, 1, -2, 3, 3, 3);
       },
       "....\n"
       "....\n"
       "....\n"},
  };
  for (const ShapeCase& c : cases) {
    const std::string expected = c.pixels;
    // The width is the length of the first row, and each row carries a trailing newline. For
    // example, a picture 9 columns wide and 7 rows high is 70 characters long, and 70 / (9 + 1)
    // gives a height of 7.
    const int width = static_cast<int>(expected.find('\n'));
    const int height = static_cast<int>(expected.size()) / (width + 1);
    EXPECT_EQ(drawn(width, height, c.draw), expected) << c.name;
  }
}

TEST(PainterGraphics, ForeColorAppliesToShapesAndText) {
  QImage image(20, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    widgets::PainterGraphics g(painter);
    g.setForeColor(0x66CCFF);
    g.FillRect(0, 0, 2, 2);
    g.setForeColor(0x191919);
    g.DrawRoundRect(4, 0, 6, 6, 3, 3);
    g.setForeColor(0xFF0000);
    g.setTextSize(16);
    g.DrawString("H", 2, 25, 0, false);
  }
  // Pixel (1, 1) lies inside the 2 by 2 fill, and pixel (4, 3) lies on the left wall of the
  // rounded box, below its corner arc.
  EXPECT_EQ(image.pixel(1, 1), qRgb(0x66, 0xCC, 0xFF));
  EXPECT_EQ(image.pixel(4, 3), qRgb(0x19, 0x19, 0x19));
  bool red = false;
  // The red letter is looked for only in rows 10 to 24, which lie above the baseline at 25.
  for (int y = 10; y < 25; ++y)
    for (int x = 0; x < 20; ++x) red = red || image.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_TRUE(red);
}

// The rows holding ink, as [first, last]; {-1, -1} when nothing is drawn.
std::pair<int, int> inkRows(const std::string& pixels) {
  std::pair<int, int> rows{-1, -1};
  int row = 0;
  // Each pass covers one line, from start up to its newline, and the next pass starts just past
  // that newline.
  for (size_t start = 0; start < pixels.size(); start = pixels.find('\n', start) + 1, ++row) {
    if (pixels.substr(start, pixels.find('\n', start) - start).find('#') == std::string::npos) continue;
    if (rows.first < 0) rows.first = row;
    rows.second = row;
  }
  return rows;
}

TEST(PainterGraphics, StringSitsOnItsBaselineAndWrapsWithinTheWrapWidth) {
  auto text = [](const std::string& s, int wrap) {
    return [s, wrap](widgets::Graphics& g) {
      g.setTextFont("Monaco");
      g.setTextSize(16);
      g.DrawString(s, 2, 30, wrap, false);
    };
  };
  // Capital letters have no descender: their ink ends on the row above the baseline,
  // and at 16 pixels they stand about 11 pixels tall.
  const auto line = inkRows(drawn(200, 80, text("HEH", 0)));
  // The baseline is at y 30, so the last ink row is 29. A first ink row between 16 and 21 means
  // the capitals stand 9 to 14 pixels tall.
  EXPECT_EQ(line.second, 29);
  EXPECT_GE(line.first, 16);
  EXPECT_LE(line.first, 21);

  const auto oneLine = drawn(200, 80, text("HEH HEH HEH", 0));
  EXPECT_EQ(inkRows(oneLine).second, 29);
  const auto wrapped = inkRows(drawn(200, 80, text("HEH HEH HEH", 40)));
  EXPECT_EQ(wrapped.first, line.first);
  // At a wrap width of 40 the later words move onto lines below, so the last ink lies more than
  // one 16-pixel line under the first baseline.
  EXPECT_GT(wrapped.second, 29 + 16);  // at least two more lines below the first
}

TEST(PainterGraphics, CondensedStringIsCutToTheWrapWidth) {
  const std::string full = drawn(300, 40, [](widgets::Graphics& g) {
    g.DrawString("a long line of text to condense", 0, 30, 0, false);
  });
  const std::string cut = drawn(300, 40, [](widgets::Graphics& g) {
    g.DrawString("a long line of text to condense", 0, 30, 60, true);
  });
  auto rightmostInk = [](const std::string& pixels) {
    int right = -1;
    for (size_t start = 0; start < pixels.size(); start = pixels.find('\n', start) + 1)
      right = std::max(right, static_cast<int>(pixels.substr(start, 300).rfind('#')));
    return right;
  };
  EXPECT_GT(rightmostInk(full), 100);
  EXPECT_LT(rightmostInk(cut), 60);
  EXPECT_EQ(inkRows(cut).second, inkRows(full).second);
}

TEST(PainterGraphics, MonacoIsTheFixedWidthSystemFontAndSystemTheDefaultFont) {
  // Glyph advance widths tell a fixed-width font apart from the default proportional one.
  auto inkWidth = [](const std::string& font, const std::string& s) {
    const std::string pixels = drawn(300, 30, [&](widgets::Graphics& g) {
      g.setTextFont(font);
      g.setTextSize(16);
      g.DrawString(s, 0, 20, 0, false);
    });
    int right = -1;
    for (size_t start = 0; start < pixels.size(); start = pixels.find('\n', start) + 1)
      right = std::max(right, static_cast<int>(pixels.substr(start, 300).rfind('#')));
    return right;
  };
  // In a fixed-width font, ten narrow i's and an M reach about as far as eleven M's. In System
  // they must fall at least 20 pixels short.
  EXPECT_NEAR(inkWidth("Monaco", "iiiiiiiiiiM"), inkWidth("Monaco", "MMMMMMMMMMM"), 3);
  EXPECT_LT(inkWidth("System", "iiiiiiiiiiM"), inkWidth("System", "MMMMMMMMMMM") - 20);
}

}  // namespace
