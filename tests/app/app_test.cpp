#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/menu_bar1.h"
#include "piano_window/window1.h"
#include "test_doubles.h"

namespace {

// Runs the application's event loop with App over it until something ends it; quit, a
// fallback after 5 s, means nothing did.
class AppTest : public ::testing::Test {
 protected:
  int runUntilQuit(const std::function<void()>& afterOpen) {
    QTimer::singleShot(0, afterOpen);  // after App's own Open, queued first
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [this] { timedOut = true; QApplication::exit(99); });
    fallback.start(5000);
    return QApplication::exec();
  }

  AppTest() { qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()); }
  ~AppTest() override { qunsetenv("XDG_CONFIG_HOME"); }

  QTemporaryDir config;  // Open and Close read and write the settings file: keep it here
  InstalledDoubles doubles;
  QWidget otherWindow;  // stands in for the help window
  bool timedOut = false;
};

TEST_F(AppTest, OpenShowsThePianoWindowWithTheMenuBarAndTheVersion) {
  App app;
  EXPECT_EQ(App::instance(), &app);
  runUntilQuit([] { QApplication::quit(); });

  EXPECT_FALSE(timedOut);
  EXPECT_EQ(Window1::instance()->menuBar(), MenuBar1::instance());
  EXPECT_EQ(QCoreApplication::applicationName(), "Marivel");
  EXPECT_EQ(QCoreApplication::applicationVersion(), MARIVEL_VERSION);
}

struct Ending {
  const char* name;
  std::function<void(QWidget& otherWindow)> end;
};

void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }

class AppEndingTest : public AppTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(AppEndingTest, EndsTheProgramAndClosesOnce) {
  App app;
  QSignalSpy closed(&app, &App::closed);
  bool shown = false;
  const int status = runUntilQuit([&] {
    shown = Window1::instance()->isVisible();
    GetParam().end(otherWindow);
  });

  EXPECT_TRUE(shown);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(Window1::instance()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AppEndingTest,
    ::testing::Values(Ending{"ClosingThePianoWindow",
                             [](QWidget& other) {
                               other.show();  // another window left open does not keep the program running
                               Window1::instance()->close();
                             }},
                      Ending{"QuitItem",
                             [](QWidget&) { MenuBar1::instance()->findChild<QAction*>("FileQuit")->trigger(); }},
                      // The help window has no menu bar of its own; Ctrl+Q still quits from it.
                      Ending{"QuitShortcutInAnotherWindow",
                             [](QWidget& other) {
                               other.show();
                               other.activateWindow();
                               ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
                               QTest::keyClick(&other, Qt::Key_Q, Qt::ControlModifier);
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
