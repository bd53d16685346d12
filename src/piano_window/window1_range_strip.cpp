#include "piano_window/window1.h"

void Window1::MappingChoice_Paint() {}

bool Window1::MappingChoice_MouseDown(int, int) { return false; }

void Window1::MappingChoice_MouseMove(int, int) {}

void Window1::MappingChoice_MouseExit() {}

void Window1::PaintMappingChoice() {}

void Window1::PaintMappingHover() {}
