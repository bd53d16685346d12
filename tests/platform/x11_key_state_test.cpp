#include "platform/x11_key_state.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// A private Xvfb for this test, with xdotool pressing keys on it through XTEST as a real
// keyboard would.
class X11KeyStateTest : public testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("xdotool").isEmpty()) {
      GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Xvfb picks a free display and writes its number to the descriptor.
    server_.setProgram("Xvfb");
    server_.setArguments({"-displayfd", QString::number(fds[1]), "-nolisten", "tcp"});
    server_.setChildProcessModifier([fd = fds[0]] { close(fd); });
    server_.start();
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    ASSERT_NE(display_, nullptr);
  }

  void TearDown() override {
    if (display_) XCloseDisplay(display_);
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      server_.waitForFinished();
    }
  }

  void xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment([this] {
      auto env = QProcessEnvironment::systemEnvironment();
      env.insert("DISPLAY", QString::fromStdString(name_));
      return env;
    }());
    tool.start("xdotool", arguments);
    ASSERT_TRUE(tool.waitForFinished());
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  }

  QProcess server_;
  std::string name_;
  Display* display_ = nullptr;
};

TEST_F(X11KeyStateTest, SeesTheKeysHeldOnTheServerByPositionAtEachSnapshot) {
  // As the program makes it: on a connection of its own to the test's server.
  const auto own = platform::X11KeyState::connectedLike(display_);
  platform::X11KeyState& keys = *own;
  keys.Snapshot();
  EXPECT_FALSE(keys.AsyncKeyDown(12));

  // q, /, and the space bar held together; a is not.
  xdotool({"keydown", "q", "keydown", "slash", "keydown", "space"});
  EXPECT_FALSE(keys.AsyncKeyDown(12)) << "answers from the last snapshot only";
  keys.Snapshot();
  EXPECT_TRUE(keys.AsyncKeyDown(12));
  EXPECT_TRUE(keys.AsyncKeyDown(44));
  EXPECT_TRUE(keys.AsyncKeyDown(49));
  EXPECT_FALSE(keys.AsyncKeyDown(0));
  EXPECT_FALSE(keys.AsyncKeyDown(13));

  xdotool({"keyup", "q", "keyup", "space"});
  keys.Snapshot();
  EXPECT_FALSE(keys.AsyncKeyDown(12));
  EXPECT_TRUE(keys.AsyncKeyDown(44));
  EXPECT_FALSE(keys.AsyncKeyDown(49));
  xdotool({"keyup", "slash"});
}

// What the poll does when told of a key event: take a snapshot at once.
struct SnapshotsOnKeyEvents {
  explicit SnapshotsOnKeyEvents(platform::X11KeyState& keys) : keys(keys) {
    keys.setKeyEventHandler([this] {
      this->keys.Snapshot();
      qDown.push_back(this->keys.AsyncKeyDown(12));
    });
  }
  platform::X11KeyState& keys;
  std::vector<bool> qDown;  // q's state at each call
};

TEST_F(X11KeyStateTest, EachKeyEventOnTheServerCallsTheHandlerWithTheNewStateReadyToSnapshot) {
  const auto own = platform::X11KeyState::connectedLike(display_);
  SnapshotsOnKeyEvents poll(*own);
  // Another client holds the keyboard, as an open menu does: its grab must not hide them.
  ASSERT_EQ(XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync,
                          GrabModeAsync, CurrentTime),
            GrabSuccess);
  XFlush(display_);

  // Well inside one 5 ms period of the poll's timer, were it left to that alone.
  xdotool({"keydown", "q"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return poll.qDown.size() == 1; }, 5000));
  xdotool({"keyup", "q"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return poll.qDown.size() == 2; }, 5000));
  EXPECT_EQ(poll.qDown, (std::vector<bool>{true, false}));

  own->setKeyEventHandler({});
  xdotool({"keydown", "q", "keyup", "q"});
  QTest::qWait(50);
  EXPECT_EQ(poll.qDown.size(), 2u) << "no calls once the handler is taken away";
}

TEST_F(X11KeyStateTest, OnTheCallersConnectionNoKeyEventsAreReadAndSnapshotsStillAsk) {
  // As where the server has no XInput 2.2: the key state answers by snapshots alone.
  platform::X11KeyState keys(display_);
  bool called = false;
  keys.setKeyEventHandler([&] { called = true; });
  const auto witness = platform::X11KeyState::connectedLike(display_);
  SnapshotsOnKeyEvents listening(*witness);

  xdotool({"keydown", "q"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !listening.qDown.empty(); }, 5000));
  EXPECT_FALSE(called);
  EXPECT_EQ(XPending(display_), 0) << "the caller's connection gets no events of ours";
  keys.Snapshot();
  EXPECT_TRUE(keys.AsyncKeyDown(12));
  xdotool({"keyup", "q"});
}

// Where the server moves the keyboard, step by step, and whether the followed window has it
// after each step: "mine" / "child" / "other" (the followed window, a window inside it, or
// another window given the focus), "grab" / "ungrab" (another client, as a screen locker,
// takes the keyboard and gives it back), "menu" / "menu closed" (one of the program's own
// menus opens, grabbing the keyboard as Qt does for it, and closes).
struct FocusScenario {
  const char* name;
  std::vector<std::pair<std::string, bool>> steps;
};

void PrintTo(const FocusScenario& scenario, std::ostream* os) { *os << scenario.name; }

class X11KeyboardFocusTest : public X11KeyStateTest, public testing::WithParamInterface<FocusScenario> {
 protected:
  void SetUp() override {
    X11KeyStateTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    mine_ = newWindow(display_, DefaultRootWindow(display_));
    child_ = newWindow(display_, mine_);
    other_ = newWindow(display_, DefaultRootWindow(display_));
    locker_ = XOpenDisplay(name_.c_str());
    ASSERT_NE(locker_, nullptr);
  }
  void TearDown() override {
    if (locker_) XCloseDisplay(locker_);
    X11KeyStateTest::TearDown();
  }

  static Window newWindow(Display* display, Window parent) {
    const Window window = XCreateSimpleWindow(display, parent, 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
  }

  void run(const std::string& step) {
    if (step == "mine" || step == "child" || step == "other") {
      const Window to = step == "mine" ? mine_ : step == "child" ? child_ : other_;
      XSetInputFocus(display_, to, RevertToParent, CurrentTime);
    } else if (step == "grab") {
      ASSERT_EQ(XGrabKeyboard(locker_, DefaultRootWindow(locker_), False, GrabModeAsync, GrabModeAsync,
                              CurrentTime),
                GrabSuccess);
    } else if (step == "ungrab") {
      XUngrabKeyboard(locker_, CurrentTime);
    } else if (step == "menu") {
      menu_ = std::make_unique<QMenu>();
      menu_->addAction("item");
      menu_->popup({0, 0});
      ASSERT_TRUE(QApplication::activePopupWidget());
      run("grab");
    } else if (step == "menu closed") {
      run("ungrab");
      menu_.reset();
    }
    XSync(locker_, False);
    XSync(display_, False);
  }

  Window mine_ = 0, child_ = 0, other_ = 0;
  Display* locker_ = nullptr;
  std::unique_ptr<QMenu> menu_;
};

TEST_P(X11KeyboardFocusTest, HasTheKeyboardExactlyWhileTheServerGivesItsKeysToTheWindow) {
  const auto keys = platform::X11KeyState::connectedLike(display_);
  int told = 0;
  keys->followKeyboardOf(mine_, [&] { ++told; });
  bool has = keys->HasKeyboard();
  EXPECT_FALSE(has) << "the focus is nowhere yet";
  int changes = 0;
  for (const auto& [step, expected] : GetParam().steps) {
    run(step);
    if (expected != has) ++changes;
    has = expected;
    // Given time to read what the step caused, also where it should cause nothing.
    QTest::qWait(100);
    EXPECT_EQ(keys->HasKeyboard(), expected) << "after " << step;
    EXPECT_EQ(told, changes) << "the handler runs once per change, after " << step;
  }
}

const FocusScenario kFocusScenarios[] = {
    {"FocusMoves", {{"mine", true}, {"other", false}, {"mine", true}}},
    {"FocusMovesInsideTheWindow", {{"mine", true}, {"child", true}, {"mine", true}, {"child", true}, {"other", false}}},
    {"LockerGrabs", {{"mine", true}, {"grab", false}, {"ungrab", true}}},
    {"FocusMovesAwayDuringTheGrab", {{"mine", true}, {"grab", false}, {"other", false}, {"ungrab", false}, {"mine", true}}},
    {"FocusComesDuringTheGrab", {{"other", false}, {"grab", false}, {"mine", false}, {"ungrab", true}}},
    {"GrabWhileTheFocusIsElsewhere", {{"other", false}, {"grab", false}, {"ungrab", false}, {"mine", true}}},
    {"OwnMenuKeepsIt", {{"mine", true}, {"menu", true}, {"menu closed", true}}},
    {"FocusMovesAwayWhileAMenuIsOpen", {{"mine", true}, {"menu", true}, {"other", false}, {"menu closed", false}, {"mine", true}}},
};

INSTANTIATE_TEST_SUITE_P(Steps, X11KeyboardFocusTest, testing::ValuesIn(kFocusScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11KeyboardFocusTest, WhileTheKeyboardIsElsewhereEveryKeyIsUpAndNoneIsHeard) {
  const auto keys = platform::X11KeyState::connectedLike(display_);
  keys->followKeyboardOf(mine_, [] {});
  SnapshotsOnKeyEvents poll(*keys);
  run("mine");
  ASSERT_TRUE(QTest::qWaitFor([&] { return keys->HasKeyboard(); }, 5000));
  xdotool({"keydown", "q"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return poll.qDown.size() == 1; }, 5000));

  // The keyboard goes with q held, and w goes down in the same instant, before the key state
  // can stop listening: from then on q is up, whoever asks first, and neither w nor what is
  // typed later is heard.
  XSetInputFocus(display_, other_, RevertToParent, CurrentTime);
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_w), True, CurrentTime);
  XSync(display_, False);
  EXPECT_TRUE(QTest::qWaitFor([&] {
    keys->Snapshot();
    return !keys->AsyncKeyDown(12);
  }, 5000));
  xdotool({"keyup", "q", "keydown", "q", "keyup", "w"});
  QTest::qWait(100);
  EXPECT_EQ(poll.qDown.size(), 1u) << "a key typed in another window was heard";

  // Back in the window, the key still held is seen again.
  run("mine");
  ASSERT_TRUE(QTest::qWaitFor([&] { return keys->HasKeyboard(); }, 5000));
  keys->Snapshot();
  EXPECT_TRUE(keys->AsyncKeyDown(12));
  xdotool({"keyup", "q"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return poll.qDown.size() == 2; }, 5000));
  EXPECT_FALSE(poll.qDown.back());
}

// The keyboard leaves while a snapshot's question is on its way: the server sends the focus
// change before its answer, which still shows the keys held. They count as up all the same,
// and the owner is told that the keyboard has gone.
TEST_F(X11KeyboardFocusTest, AKeyboardThatLeavesBeforeTheSnapshotIsAnsweredCountsEveryKeyUp) {
  for (const std::string step : {"other", "grab"}) {
    SCOPED_TRACE(step);
    // Without a key event handler every snapshot asks the server.
    const auto keys = platform::X11KeyState::connectedLike(display_);
    int told = 0;
    keys->followKeyboardOf(mine_, [&] { ++told; });
    run("mine");
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys->HasKeyboard(); }, 5000));
    told = 0;
    xdotool({"keydown", "q"});

    // While the locker's connection holds the server, the snapshot's question waits; the
    // keyboard moves meanwhile, and then the question is answered.
    XGrabServer(locker_);
    XSync(locker_, False);
    std::thread mover([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the question is waiting
      if (step == "other") {
        XSetInputFocus(locker_, other_, RevertToParent, CurrentTime);
      } else {
        XGrabKeyboard(locker_, DefaultRootWindow(locker_), False, GrabModeAsync, GrabModeAsync, CurrentTime);
      }
      XUngrabServer(locker_);
      XSync(locker_, False);
    });
    keys->Snapshot();
    mover.join();
    EXPECT_FALSE(keys->AsyncKeyDown(12));
    EXPECT_FALSE(keys->HasKeyboard());
    EXPECT_TRUE(QTest::qWaitFor([&] { return told == 1; }, 5000)) << "the owner was not told";

    XUngrabKeyboard(locker_, CurrentTime);
    XSync(locker_, False);
    xdotool({"keyup", "q"});
  }
}

}  // namespace
