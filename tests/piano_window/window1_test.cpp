#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "keyboard/keyboard.h"
#include "widgets/canvas.h"
#include "widgets/listbox.h"
#include "window1_fixture.h"

namespace {

struct ResizeCase {
  int requested;
  int width;
  int listbox2, listbox1, rightColumn, helpButton;
};

class ResizedTest : public Window1Test, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizedTest, SnapsTheWidthAndCentresTheColumns) {
  const ResizeCase& c = GetParam();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const int height = window->height();
  window->resize(1456, height);  // every case starts from a width other than its own
  // As a server without a window manager applies a request: at once, whatever the limits.
  window->windowHandle()->resize(c.requested, height + 100);
  QCoreApplication::processEvents();

  EXPECT_EQ(window->width(), c.width);
  EXPECT_EQ(window->height(), height);
  EXPECT_EQ(window->listbox2->x(), c.listbox2);
  EXPECT_EQ(window->listbox1->x(), c.listbox1);
  for (QWidget* right : {static_cast<QWidget*>(window->SustainPedal), static_cast<QWidget*>(window->vol_label),
                         static_cast<QWidget*>(window->volume), static_cast<QWidget*>(window->review_link)}) {
    EXPECT_EQ(right->x(), c.rightColumn) << right->objectName().toStdString();
  }
  EXPECT_EQ(window->HelpButton->x(), c.helpButton);
  EXPECT_EQ(window->Keyboard1->width(), c.width);
  EXPECT_EQ(window->MappingChoice->width(), c.width);
}

INSTANTIATE_TEST_SUITE_P(Widths, ResizedTest,
                         ::testing::Values(ResizeCase{1040, 1040, 345, 95, 715, 908},
                                           ResizeCase{1100, 1092, 371, 121, 741, 934},
                                           ResizeCase{1092, 1092, 371, 121, 741, 934},  // on a step
                                           ResizeCase{1500, 1456, 553, 303, 923, 1116},
                                           ResizeCase{1455, 1404, 527, 277, 897, 1090},  // 1 px narrower
                                           ResizeCase{2080, 2080, 865, 615, 1235, 1428},
                                           ResizeCase{3000, 2080, 865, 615, 1235, 1428},
                                           ResizeCase{900, 1040, 345, 95, 715, 908}),
                         [](const auto& info) { return "To" + std::to_string(info.param.requested); });

TEST_F(Window1Test, IsCreatedHiddenWithItsDesignValues) {
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Marivel 2");
  EXPECT_EQ(window->height(), 400);  // no menu bar in this fixture
  EXPECT_EQ(Window1::instance(), window);

  EXPECT_EQ(window->listbox1->headerItem()->text(0), "Instrument Category");
  ASSERT_EQ(window->listbox1->topLevelItemCount(), 16);
  EXPECT_EQ(window->listbox1->topLevelItem(15)->text(0), "Sound Effects ");
  EXPECT_EQ(window->listbox1->font().pixelSize(), 14);
  EXPECT_EQ(window->listbox2->font().pixelSize(), 20);
  EXPECT_TRUE(window->listbox2->isColumnHidden(1));
  EXPECT_FALSE(window->review_link->isVisibleTo(window));
  EXPECT_EQ(window->volume->value(), 127);
  EXPECT_EQ(window->keyRangeChoice, "Mid");
  EXPECT_EQ(window->kMap.size(), 38);  // Open built the map
  EXPECT_FALSE(window->Timer1->isActive());  // not until the window is active
  EXPECT_EQ(window->Timer1->interval(), 5);
}

TEST_F(Window1Test, TypingNeverActsOnAControl) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  for (QWidget* w : window->findChildren<QWidget*>()) {
    bool inList = false;
    for (QWidget* p = w; p && !inList; p = p->parentWidget()) inList = qobject_cast<widgets::Listbox*>(p);
    if (!inList) EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->metaObject()->className() << " "
                                                          << w->objectName().toStdString();
  }

  // The space bar goes where the server sends it, to the widget with the focus, also after
  // a click on the pedal button and wherever Tab moves the focus.
  const auto typeAtFocus = [this](Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, key);
  };
  typeAtFocus(Qt::Key_Space);
  EXPECT_FALSE(window->SustainPedal->isChecked());
  EXPECT_FALSE(window->sustained);
  QTest::mouseClick(window->SustainPedal, Qt::LeftButton);
  for (int stop = 0; stop < 5; ++stop) {
    typeAtFocus(Qt::Key_Space);
    EXPECT_TRUE(window->SustainPedal->isChecked()) << "space typed at stop " << stop;
    typeAtFocus(Qt::Key_Tab);
  }
  EXPECT_TRUE(window->sustained);
}

TEST_F(Window1Test, PollRunsOnlyWhileTheWindowIsActiveAndHasTheKeyboard) {
  const int q = static_cast<int>(window->kcDict.value("q"));
  const auto heard = [this](std::vector<std::string> notes) {
    return QTest::qWaitFor([&] { return doubles.notes.events == notes; }, 2000);
  };
  doubles.notes.events.clear();

  // The key state is the whole server's: a key held for another program while the piano
  // has never been active plays nothing, even when an activation event comes late.
  doubles.keys.press(q);
  QTest::qWait(50);
  QEvent late(QEvent::WindowActivate);
  QCoreApplication::sendEvent(window, &late);
  QTest::qWait(50);
  EXPECT_FALSE(window->Timer1->isActive());
  EXPECT_EQ(doubles.notes.events, std::vector<std::string>{});

  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_TRUE(heard({"note 47 127"}));

  // The display server gives the keyboard to another window before Qt says anything: the
  // poll stops then and the held key counts as let go. When the keyboard comes back with
  // no word from Qt, the key still held is pressed afresh.
  doubles.keys.setHasKeyboard(false);
  EXPECT_FALSE(window->Timer1->isActive());
  EXPECT_EQ(doubles.notes.events, (std::vector<std::string>{"note 47 127", "note 47 0"}));
  doubles.keys.setHasKeyboard(true);
  EXPECT_TRUE(heard({"note 47 127", "note 47 0", "note 47 127"}));

  // Another window active, as Qt says: the same, and the key's real release, unseen, sends
  // nothing more, nor does the way back.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(window->Timer1->isActive());
  EXPECT_EQ(doubles.notes.events, (std::vector<std::string>{"note 47 127", "note 47 0", "note 47 127", "note 47 0"}));
  doubles.keys.release(q);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_TRUE(window->Timer1->isActive());
  QTest::qWait(50);
  EXPECT_EQ(doubles.notes.events, (std::vector<std::string>{"note 47 127", "note 47 0", "note 47 127", "note 47 0"}));
}

TEST(Window1HooksTest, HelpAboutAndReviewLinkReachTheLayersAbove) {
  InstalledDoubles doubles;
  auto* bar = new QMenuBar;  // stands in for the application's menu bar; the window takes it
  QAction* about = bar->addMenu("&File")->addAction("About Marivel...");
  about->setObjectName("AboutItem");
  int helpShown = 0;
  QStringList opened;
  Window1::hooks() = {[&] { return bar; }, [&] { ++helpShown; }, [&](const QString& a) { opened << a; },
                      [] { return false; }};

  Window1* window = Window1::instance();
  EXPECT_EQ(window->menuBar(), bar);

  window->HelpButton->click();
  about->trigger();
  about->trigger();
  EXPECT_EQ(helpShown, 3);

  window->show();
  window->review_link->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->centralWidget()->geometry(), QRect(0, bar->height(), 1040, 400));
  QTest::mousePress(window->review_link, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(opened, QStringList{"review"});

  delete window;
  Window1::hooks() = {};
}

}  // namespace
