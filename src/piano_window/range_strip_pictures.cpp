#include "piano_window/range_strip_pictures.h"

#include <cmath>

#include "widgets/graphics.h"

namespace range_strip {
namespace {

constexpr std::uint32_t kBackground = 0x004080;
constexpr std::uint32_t kOutline = 0xFFCC66;
constexpr std::uint32_t kChosenFill = 0xFF8000;
constexpr std::uint32_t kHoverText = 0xFFFFFF;
constexpr int kPen = 2;
constexpr int kCorner = 3;

// What both pictures share. Real values become whole pixels by truncation, as the box's
// half-pixel edges (12.5 at a strip 50 high, and the left edges when u is odd) require.
struct Frame {
  int u;  // the white-key width of the piano above
  int h;  // the box height, half the strip's
  int stripHeight;
};

Frame BeginPicture(widgets::Graphics& g, int windowWidth, int windowHeight, int stripHeight) {
  const int u = static_cast<int>(std::floor(windowWidth / 52.0));
  g.setPenWidth(kPen);
  const int h = static_cast<int>(stripHeight * 4 / 8.0);
  g.setForeColor(kBackground);
  // The window's size: more than the strip, which cuts it off.
  g.FillRect(0, 0, windowWidth, windowHeight);
  return {u, h, stripHeight};
}

// From the middle of the range's lowest white key to the middle of its highest.
int BoxOffset(const QString& keyRange, int u) {
  if (keyRange == QLatin1String("Mid")) return 15 * u;
  if (keyRange == QLatin1String("High")) return 30 * u;
  return 0;
}

void DrawBox(widgets::Graphics& g, const Frame& f, int x0, std::uint32_t fill) {
  const double left = x0 + f.u / 2.0;
  const double top = (f.stripHeight - f.h) / 2.0;
  g.setForeColor(kOutline);
  g.DrawRoundRect(static_cast<int>(left), static_cast<int>(top), 21 * f.u, f.h, kCorner, kCorner);
  g.setForeColor(fill);
  g.FillRoundRect(static_cast<int>(left + kPen), static_cast<int>(top + kPen), 21 * f.u - 2 * kPen,
                  f.h - 2 * kPen, kCorner, kCorner);
}

}  // namespace

QString RangeAt(int x, int windowWidth) {
  const double third = windowWidth / 3.0;
  if (x <= third) return QStringLiteral("Low");
  if (x < 2.0 * third) return QStringLiteral("Mid");
  return QStringLiteral("High");
}

void DrawChoicePicture(widgets::Graphics& g, int windowWidth, int windowHeight,
                       int stripHeight, const QString& keyRange) {
  const Frame f = BeginPicture(g, windowWidth, windowHeight, stripHeight);
  DrawBox(g, f, BoxOffset(keyRange, f.u), kChosenFill);
}

void DrawHoverPicture(widgets::Graphics& g, int windowWidth, int windowHeight,
                      int stripHeight, int mouseX) {
  const Frame f = BeginPicture(g, windowWidth, windowHeight, stripHeight);
  const int x0 = BoxOffset(RangeAt(mouseX, windowWidth), f.u);
  // Filled in the background colour, the box is an outline only.
  DrawBox(g, f, x0, kBackground);
  g.setForeColor(kHoverText);
  g.setTextFont("Monaco");
  g.setTextSize(12);
  // Starts 85 px left of a point half a key right of the box's middle (so 75 px left of the
  // middle at the design width); the baseline a quarter of the box above its bottom.
  const double x = (x0 + f.u) + 21 * f.u / 2.0 - 85;
  const double baseline = f.stripHeight - (f.stripHeight - f.h) / 2.0 - 0.25 * f.h;
  g.DrawString("<< Click to Change >>", static_cast<int>(x), static_cast<int>(baseline), 170, false);
}

}  // namespace range_strip
