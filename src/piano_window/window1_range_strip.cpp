// The piano window's handlers of the range strip under the piano: a press chooses which
// stretch of the piano the computer keys play, and the strip shows that choice or, under
// the pointer, the third a press would choose. The pictures themselves are drawn in
// range_strip_pictures.cpp, which needs no window.

#include <QCursor>

#include "piano_window/range_strip_pictures.h"
#include "piano_window/window1.h"
#include "widgets/canvas.h"

// A paint request from the system always shows the chosen range, even while the pointer
// rests over the strip; the hover picture comes back with the next move.
void Window1::MappingChoice_Paint() { PaintMappingChoice(); }

bool Window1::MappingChoice_MouseDown(int x, int) {
  keyRangeChoice = range_strip::RangeAt(x, width());
  // Also for the range already chosen: the map is rebuilt and every pressed flag cleared.
  MapKeys();
  PaintMappingChoice();
  return false;
}

void Window1::MappingChoice_MouseMove(int, int) { PaintMappingHover(); }

void Window1::MappingChoice_MouseExit() { PaintMappingChoice(); }

void Window1::PaintMappingChoice() {
  const int windowWidth = width();
  const int windowHeight = height();
  const int stripHeight = MappingChoice->height();
  MappingChoice->draw([&](widgets::Graphics& g) {
    range_strip::DrawChoicePicture(g, windowWidth, windowHeight, stripHeight, keyRangeChoice);
  });
}

void Window1::PaintMappingHover() {
  const int windowWidth = width();
  const int windowHeight = height();
  const int stripHeight = MappingChoice->height();
  // The strip begins at the window's left edge: the pointer's x in the window is its x
  // in the strip.
  const int mouseX = mapFromGlobal(QCursor::pos()).x();
  MappingChoice->draw([&](widgets::Graphics& g) {
    range_strip::DrawHoverPicture(g, windowWidth, windowHeight, stripHeight, mouseX);
  });
}
