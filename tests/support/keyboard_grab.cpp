// Stands in for a screen locker: covers the screen with a window that no window manager
// handles, grabs the keyboard for it (again and again until the grab holds, as lockers do),
// says "locked" on its output, and gives everything back when its input ends or gives a line.
//
//   keyboard_grab        (DISPLAY names the server)

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "keyboard_grab: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window cover = XCreateWindow(display, RootWindow(display, screen), 0, 0, DisplayWidth(display, screen),
                                     DisplayHeight(display, screen), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  while (XGrabKeyboard(display, cover, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
    usleep(1000);
  }
  XSync(display, False);
  std::cout << "locked" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  XUngrabKeyboard(display, CurrentTime);
  XDestroyWindow(display, cover);
  XCloseDisplay(display);
  return 0;
}
