/*
 * Drives the review-request window with real mouse events and checks, through the installed test
 * doubles, which web links it opens, that its title and body ignore clicks, that its okay button
 * destroys it, and how its body text is stored and shown. SetUp sets the global app name, build
 * mode and distribution mode before asking ReviewUs for its instance, so the link query built from
 * them is fixed. TearDown closes any window left and flushes deferred deletes, so each test gets a
 * fresh instance.
 */
#include "launch/review_us.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "launch/link_label.h"
#include "launch/ornwick.h"
#include "test_doubles.h"

namespace {

class ReviewUsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ornwick::appshortname = "mv";
    ornwick::build_mode = "production";
    ornwick::distribution_mode = ornwick::kStoreDistribution;
    window = ReviewUs::instance();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }

  void TearDown() override {
    if (window) window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  InstalledDoubles doubles;
  // QPointer clears itself when the window is deleted, which is how the okay test sees the window
  // go.
  QPointer<ReviewUs> window;
};

TEST_F(ReviewUsTest, LinksOpenTheirWebLinkOnEveryPressAndLeaveWindowOpen) {
  const std::string base =
      "https://www.example.com/click_from_app?app_id=mv&license_type=appstore&action=";
  // Press and release are sent apart here, and the next two use whole clicks; each of the three
  // presses must record one URL, in order, with the repeated link recorded twice.
  QTest::mousePress(window->Label4, Qt::LeftButton);
  QTest::mouseRelease(window->Label4, Qt::LeftButton);
  QTest::mouseClick(window->Label5, Qt::LeftButton);
  QTest::mouseClick(window->Label4, Qt::LeftButton);
  EXPECT_EQ(doubles.urls.urls,
            (std::vector<std::string>{base + "review", base + "join_mailing_list", base + "review"}));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(ReviewUsTest, TitleAndBodyDoNothingWhenClicked) {
  QTest::mouseClick(window->Label2, Qt::LeftButton);
  // The click lands inside the body's text, not just on its corner.
  QTest::mouseClick(window->Label3, Qt::LeftButton, {}, QPoint(200, 90));
  EXPECT_TRUE(doubles.urls.urls.empty());
}

TEST_F(ReviewUsTest, OkayClosesTheWindowForGood) {
  QTest::mouseClick(window->BevelButton1, Qt::LeftButton);
  // Closed, not hidden: the window object itself goes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST_F(ReviewUsTest, BodyParagraphsAreSeparatedByTwoCarriageReturnsAndShownAsBlankLines) {
  const QString paragraphs[] = {
      "We strive for 5 star reviews and happy customers, so would you mind taking the time to "
      "review our app on the Mac App Store? We'd sincerely appreciate it!  Support from users "
      "like you means we can continue making great products.",
      "Also, sign up for our mailing list, and be notified of product updates and betas.",
      "Finally, feel free to email us at support@example.com.",
      "Thanks again! We won't bug you anymore. :)",
  };
  // The stored text keeps two carriage returns between paragraphs, while the label shows two
  // newlines instead, so the two strings differ.
  EXPECT_EQ(ReviewUs::bodyText(), QStringList(std::begin(paragraphs), std::end(paragraphs)).join("\r\r"));
  EXPECT_EQ(window->Label3->text(), QStringList(std::begin(paragraphs), std::end(paragraphs)).join("\n\n"));
  // All four paragraphs fit in the body's box.
  EXPECT_LE(window->Label3->heightForWidth(window->Label3->width()), window->Label3->height());
}

}  // namespace
