#include "piano_window/window1.h"

void Window1::listbox2_Open() {}

void Window1::listbox2_Change() {}

void Window1::listbox1_Change() {}
