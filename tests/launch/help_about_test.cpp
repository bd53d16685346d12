/*
 * Tests the help window against a resources folder of each test's own and recording doubles for
 * messages and opened addresses. HelpAbout::instance hands out the one window: hiding it keeps the
 * same object, while closing it destroys it, so tests go through showHelp and end in closeByUser.
 * The picture cache in about_window_graphic outlives windows, so SetUp empties it. The ornwick
 * launch settings are set before the window they concern is created, because the version text, the
 * review link and the link addresses are checked against them.
 */
#include "launch/help_about.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "launch/about_window_graphic.h"
#include "launch/link_label.h"
#include "launch/ornwick.h"
#include "test_doubles.h"

namespace {

// Each test starts with no help window, an empty picture cache, a resources folder of its
// own and the launch settings of a direct production build.
class HelpAboutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.isValid());
    // A loaded picture is kept and never read again, so without this reset a picture from an
    // earlier test would show here.
    about_window_graphic::pic = QImage();
    about_window_graphic::setResourcesFolder(resources.path());
    // The expected label text ends in this version, joined to the name by one blank.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    ornwick::appshortname = "mv";
    ornwick::build_mode = "production";
    ornwick::distribution_mode = ornwick::kDirectDistribution;
  }

  void TearDown() override {
    // The test may already have closed its window; instance() then hands out a new one, and
    // closing that leaves no window for the next test.
    closeByUser(HelpAbout::instance());
    // The temporary folder is deleted with the fixture, so later code must not keep reading from
    // it.
    about_window_graphic::setResourcesFolder(QString());
  }

  // As the window's close button does: the window goes, and so does the object.
  static void closeByUser(HelpAbout* window) {
    // QPointer turns null only once the object is deleted, which is what separates a close from a
    // hide.
    QPointer<HelpAbout> closing(window);
    window->close();
    // The window's deletion is expected to arrive as a posted deferred delete, so it is dispatched
    // here before checking.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closing.isNull());
  }

  static HelpAbout* showHelp() {
    HelpAbout* window = HelpAbout::instance();
    window->show();
    // EXPECT, not ASSERT: gtest's ASSERT macros can only be used in functions that return void.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
  }

  void installPicture() {
    // QFile::copy does not overwrite an existing file, so this succeeds only while no picture is
    // in place.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARIVEL_SOURCE_DIR "/resources/about-window-graphic"),
                            QDir(resources.path()).filePath("about-window-graphic")));
  }

  InstalledDoubles doubles;
  QTemporaryDir resources;
};

TEST_F(HelpAboutTest, VersionIsAppendedOncePerWindow) {
  HelpAbout* first = showHelp();
  EXPECT_EQ(first->StaticText1->text(), "Marivel 2.0.0");

  // This button hides the window rather than closing it, so instance() still returns the same
  // object and showing it again must not append the version a second time.
  QTest::mouseClick(first->BevelButton1, Qt::LeftButton);
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(HelpAbout::instance(), first);
  HelpAbout* again = showHelp();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->StaticText1->text(), "Marivel 2.0.0");

  QPointer<HelpAbout> closed(first);
  closeByUser(first);
  HelpAbout* fresh = showHelp();
  EXPECT_TRUE(closed.isNull());
  EXPECT_EQ(fresh->StaticText1->text(), "Marivel 2.0.0");
}

TEST_F(HelpAboutTest, EmptyVersionLeavesTrailingBlank) {
  QCoreApplication::setApplicationVersion(QString());
  // With an empty version the separating blank is still appended, leaving one trailing space.
  EXPECT_EQ(HelpAbout::instance()->StaticText1->text(), "Marivel ");
}

TEST_F(HelpAboutTest, MissingPictureIsRetriedAndALoadedOneIsKept) {
  HelpAbout* window = showHelp();
  // A failed load shows nothing and raises no message; it is not cached, so the next window tries
  // again.
  EXPECT_TRUE(window->ImageWell1->pixmap().isNull());
  EXPECT_TRUE(doubles.messages.texts.empty());

  // In place by the next creation: the new window shows it.
  installPicture();
  closeByUser(window);
  window = showHelp();
  EXPECT_EQ(window->ImageWell1->pixmap().size(), QSize(160, 160));

  // Once loaded it is not read again.
  ASSERT_TRUE(QFile::remove(QDir(resources.path()).filePath("about-window-graphic")));
  closeByUser(window);
  EXPECT_EQ(showHelp()->ImageWell1->pixmap().size(), QSize(160, 160));
}

TEST_F(HelpAboutTest, UnreadablePictureOrNoFolderLeavesWellEmpty) {
  QFile junk(QDir(resources.path()).filePath("about-window-graphic"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  EXPECT_TRUE(showHelp()->ImageWell1->pixmap().isNull());
  closeByUser(HelpAbout::instance());

  // This folder is never created, so the load finds no file at all.
  about_window_graphic::setResourcesFolder(resources.filePath("absent"));
  EXPECT_TRUE(showHelp()->ImageWell1->pixmap().isNull());
  EXPECT_TRUE(doubles.messages.texts.empty());
}

TEST_F(HelpAboutTest, ReviewLinkOnlyInStoreDistribution) {
  HelpAbout* direct = showHelp();
  EXPECT_FALSE(direct->help_review_link->isVisible());
  closeByUser(direct);

  ornwick::distribution_mode = ornwick::kStoreDistribution;
  HelpAbout* store = showHelp();
  EXPECT_TRUE(store->help_review_link->isVisible());
  // Hiding and showing the window keeps the link as it was.
  store->hide();
  EXPECT_TRUE(showHelp()->help_review_link->isVisible());
}

TEST_F(HelpAboutTest, LinksOpenTheirAddressOnPress) {
  ornwick::distribution_mode = ornwick::kStoreDistribution;
  HelpAbout* window = showHelp();
  // The mail link opens the window's own address, not whatever the label shows.
  window->StaticText8->setText(QStringLiteral("someone@else.example"));

  // app_id comes from appshortname and license_type from the store distribution mode set above.
  const std::string clickBase = "https://www.example.com/click_from_app?app_id=mv&license_type=appstore";
  const struct {
    QWidget* link;
    std::string url;
  } cases[] = {
      {window->StaticText8, "mailto:support@example.com"},
      {window->StaticText10, "https://www.example.com"},
      {window->StaticText101, clickBase + "&action=join_mailing_list"},
      {window->help_review_link, clickBase + "&action=review"},
  };
  for (const auto& c : cases) {
    doubles.urls.urls.clear();
    // Only the press: the link must not wait for the release.
    QTest::mousePress(c.link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(doubles.urls.urls, std::vector<std::string>{c.url}) << c.link->objectName().toStdString();
    // The release lands far from the link, proving that the press alone opened the address, that
    // the release opens nothing more and that the window stays open.
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(700, 10));
    EXPECT_EQ(doubles.urls.urls.size(), 1u);
    EXPECT_TRUE(window->isVisible());
  }
}

TEST_F(HelpAboutTest, PlainTextAroundTheMailingListLinkDoesNothing) {
  HelpAbout* window = showHelp();
  // This point lies in the plain text beside the link and opens nothing, just as a click on the
  // plain StaticText3 does.
  QTest::mouseClick(window->StaticText91, Qt::LeftButton, {}, QPoint(430, 5));
  QTest::mouseClick(window->StaticText3, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(doubles.urls.urls.empty());
}

TEST_F(HelpAboutTest, ControlsTakeNoFocus) {
  HelpAbout* window = showHelp();
  // findChildren searches recursively by default, so every nested control is checked.
  for (QWidget* control : window->findChildren<QWidget*>()) {
    EXPECT_EQ(control->focusPolicy(), Qt::NoFocus) << control->objectName().toStdString();
  }
}

}  // namespace
