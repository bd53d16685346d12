// Presses and lets go of keys through XTEST all in one go: every event is queued on the
// connection and the lot is flushed once, so that the server takes them as one batch, as
// from a hand that lifts a chord and the pedal at the same instant. xdotool waits for the
// server after each key, which spreads a batch over several of the piano's reads.
//
//   xtest_batch keydown|keyup KEYSYM [keydown|keyup KEYSYM ...]   (DISPLAY names the server)

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr, "usage: xtest_batch keydown|keyup KEYSYM [keydown|keyup KEYSYM ...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xtest_batch: no display\n");
    return 1;
  }
  int event, error, major, minor;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "xtest_batch: the server has no XTEST\n");
    return 1;
  }
  for (int i = 1; i < argc; i += 2) {
    const bool down = std::strcmp(argv[i], "keydown") == 0;
    if (!down && std::strcmp(argv[i], "keyup") != 0) {
      std::fprintf(stderr, "xtest_batch: %s is neither keydown nor keyup\n", argv[i]);
      return 2;
    }
    const KeySym sym = XStringToKeysym(argv[i + 1]);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) {
      std::fprintf(stderr, "xtest_batch: no key for %s\n", argv[i + 1]);
      return 2;
    }
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
  }
  XSync(display, False);  // the one flush, and the server has taken them all when we end
  XCloseDisplay(display);
  return 0;
}
