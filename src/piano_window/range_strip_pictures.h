#pragma once

#include <QString>

namespace widgets {
class Graphics;
}

// The two pictures of the range strip under the piano, drawn from the window's and the
// strip's sizes alone so that they can be drawn and checked anywhere. Sizes are pixels.
namespace range_strip {

// The key range that a press (or the pointer) at x chooses: the window's thirds, the
// first boundary belonging to "Low" and the second to "High".
QString RangeAt(int x, int windowWidth);

// The chosen range as a filled box under its stretch of the piano.
void DrawChoicePicture(widgets::Graphics& g, int windowWidth, int windowHeight,
                       int stripHeight, const QString& keyRange);

// An outlined box over the third under the pointer, with "<< Click to Change >>".
void DrawHoverPicture(widgets::Graphics& g, int windowWidth, int windowHeight,
                      int stripHeight, int mouseX);

}  // namespace range_strip
