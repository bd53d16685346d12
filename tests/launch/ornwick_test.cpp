/*
 * Tests the launch module ornwick: how open_url builds a click-through address from the build
 * mode, distribution mode and action, and how init counts launches and offers a review against a
 * real settings file. OpenUrlTest runs over a table of UrlCase rows and expects exactly one
 * recorded address per row. LaunchTest points XDG_CONFIG_HOME at a temporary folder so that
 * XMLPreferences reads and writes there, and reuses one set of doubles for the whole suite.
 * Because the piano window lives for the whole process, each run ends in endRun, which drops
 * loaded preferences, closes any review window and hides the piano window's review link.
 */
#include "launch/ornwick.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "launch/help_about.h"
#include "launch/review_us.h"
#include "piano_window/window1.h"
#include "prefs/xml_preferences.h"
#include "test_doubles.h"

namespace {

// One row: the two modes, the action passed in and the only address open_url may record.
struct UrlCase {
  std::string build_mode;
  std::string distribution_mode;
  std::string action;
  std::string url;
};

// gtest finds this by argument lookup and uses it to name a failing row by its modes and action.
void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << c.build_mode << ' ' << c.distribution_mode << " action '" << c.action << "'";
}

class OpenUrlTest : public ::testing::TestWithParam<UrlCase> {
 protected:
  InstalledDoubles doubles;
};

// The action is appended as given, so an empty one leaves the query ending in "action=".
TEST_P(OpenUrlTest, JoinsBaseQueryAndActionAsIs) {
  const UrlCase& c = GetParam();
  ornwick::appshortname = "mv";
  ornwick::build_mode = c.build_mode;
  ornwick::distribution_mode = c.distribution_mode;
  ornwick::open_url(c.action);
  EXPECT_EQ(doubles.urls.urls, std::vector<std::string>{c.url});
}

// Only the exact lowercase word "development" selects the local server, and license_type is copied
// unchanged from distribution_mode.
INSTANTIATE_TEST_SUITE_P(
    BuildsAndActions, OpenUrlTest,
    ::testing::Values(
        UrlCase{"production", "direct", "review",
                "https://www.example.com/click_from_app?app_id=mv&license_type=direct&action=review"},
        UrlCase{"production", "appstore", "join_mailing_list",
                "https://www.example.com/click_from_app?app_id=mv&license_type=appstore&action=join_mailing_list"},
        UrlCase{"development", "direct", "join_mailing_list",
                "http://localhost:8087/click_from_app?app_id=mv&license_type=direct&action=join_mailing_list"},
        UrlCase{"development", "appstore", "review",
                "http://localhost:8087/click_from_app?app_id=mv&license_type=appstore&action=review"},
        // Only the exact word selects the development server.
        UrlCase{"Development", "direct", "review",
                "https://www.example.com/click_from_app?app_id=mv&license_type=direct&action=review"},
        UrlCase{"production", "appstore", "",
                "https://www.example.com/click_from_app?app_id=mv&license_type=appstore&action="}));

// Runs of the program against a settings folder of their own. The piano window lives for
// the whole process, so each run ends by putting back what a new window would have.
class LaunchTest : public ::testing::Test {
 protected:
  // The same doubles serve every test; SetUp clears what they recorded so that each test sees only
  // its own addresses and messages.
  static void SetUpTestSuite() { doubles = new InstalledDoubles; }
  static void TearDownTestSuite() {
    delete doubles;
    doubles = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    // The earlier value is saved so that TearDown can restore it, or unset the variable if none
    // was set.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfig = old;
    // The final 1 overwrites any value already set; settingsPath assumes the preferences file
    // resolves under this folder.
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    doubles->urls.urls.clear();
    doubles->messages.texts.clear();
  }

  void TearDown() override {
    endRun();
    if (savedConfig) {
      setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

  static void endRun() {
    // Releasing first makes the next init read the file from disk again instead of reusing loaded
    // values.
    XMLPreferences::Release();
    if (ReviewUs* review = shownReview()) review->close();
    // The closed review window's deferred deletion is flushed so that shownReview cannot find it
    // in the next run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The link shown on a fifth launch would otherwise stay visible on the process-wide window
    // into the next run.
    Window1::instance()->review_link->setVisible(false);
  }

  static ReviewUs* shownReview() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      // Only a visible review window counts, because closed ones may remain top-level until they
      // are deleted.
      if (auto* review = qobject_cast<ReviewUs*>(window); review && review->isVisible()) return review;
    }
    return nullptr;
  }

  QString settingsPath() const { return config.filePath("Marivel/settings.xml"); }

  // What the settings file on disk holds, read as a later run would.
  static std::int32_t storedCounter() {
    // Releasing before reading forces a fresh read from disk, and releasing after leaves nothing
    // loaded for the test's next launch.
    XMLPreferences::Release();
    XMLPreferences::InitPrefFile("Marivel");
    const std::int32_t stored = XMLPreferences::GetPrefInteger("open_counter", 0);
    XMLPreferences::Release();
    return stored;
  }

  QByteArray settingsBytes() const {
    QFile file(settingsPath());
    // A missing file gives an empty array, which the direct-build test rejects with its
    // ASSERT_FALSE.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  static inline InstalledDoubles* doubles = nullptr;
  QTemporaryDir config;
  std::optional<std::string> savedConfig;
};

// Six launches show that the review is offered on the fifth only and not again on the sixth.
TEST_F(LaunchTest, StoreBuildCountsLaunchesAndAsksForReviewOnTheFifthOnly) {
  Window1* piano = Window1::instance();
  for (int launch = 1; launch <= 6; ++launch) {
    ornwick::init({"production", ornwick::kStoreDistribution});
    EXPECT_EQ(ornwick::appname, "Marivel");
    EXPECT_TRUE(piano->isVisible());
    EXPECT_EQ(shownReview() != nullptr, launch == 5) << "launch " << launch;
    EXPECT_EQ(piano->review_link->isVisible(), launch == 5) << "launch " << launch;
    endRun();
    // On disk at launch, without waiting for the save at quit.
    EXPECT_EQ(storedCounter(), launch);
  }
  EXPECT_TRUE(doubles->messages.texts.empty());
}

TEST_F(LaunchTest, DirectBuildLeavesCounterAloneAndWritesItBackAtQuit) {
  // A settings file left by an earlier store build.
  XMLPreferences::InitPrefFile("Marivel");
  // A stored 4 means one more counted launch would be the fifth, so a direct build that counted
  // would offer the review.
  XMLPreferences::SetPrefInteger("open_counter", 4);
  XMLPreferences::WritePrefFile();
  XMLPreferences::Release();
  const QByteArray before = settingsBytes();
  ASSERT_FALSE(before.isEmpty());

  ornwick::init({"production", ornwick::kDirectDistribution});
  // A direct-build launch writes nothing: the file stays the same byte for byte.
  EXPECT_EQ(settingsBytes(), before);
  EXPECT_EQ(shownReview(), nullptr);
  EXPECT_FALSE(Window1::instance()->review_link->isVisible());

  // At quit the counter read at launch is written back unchanged.
  ornwick::save_prefs();
  EXPECT_EQ(storedCounter(), 4);
  EXPECT_TRUE(doubles->messages.texts.empty());
}

TEST_F(LaunchTest, StoreBuildWithACounterOfAnotherKindNeverAsksForReview) {
  XMLPreferences::InitPrefFile("Marivel");
  // Stored as a string, the counter cannot be read as an integer, so counting fails on every
  // launch.
  XMLPreferences::SetPrefString("open_counter", "4");
  XMLPreferences::WritePrefFile();
  XMLPreferences::Release();

  for (int launch = 1; launch <= 5; ++launch) {
    // Cleared on each pass, so the count of two covers this launch only.
    doubles->messages.texts.clear();
    ornwick::init({"production", ornwick::kStoreDistribution});
    // The type message for the read and again for the store; the launch still goes on.
    EXPECT_EQ(doubles->messages.texts.size(), 2u) << "launch " << launch;
    EXPECT_EQ(shownReview(), nullptr) << "launch " << launch;
    EXPECT_TRUE(Window1::instance()->isVisible());
    endRun();
  }
}

TEST_F(LaunchTest, PianoWindowOpensHelpAndReviewLinkThroughTheLaunchModule) {
  ornwick::init({"development", ornwick::kStoreDistribution});
  Window1* piano = Window1::instance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(piano));

  QTest::mouseClick(piano->HelpButton, Qt::LeftButton);
  HelpAbout* help = HelpAbout::instance();
  EXPECT_TRUE(help->isVisible());
  // A minimised help window is still "shown": "?" must bring it back, not leave it an icon.
  help->showMinimized();
  QTest::mouseClick(piano->HelpButton, Qt::LeftButton);
  EXPECT_EQ(HelpAbout::instance(), help);
  EXPECT_FALSE(help->isMinimized());
  help->close();

  // The link is forced visible because only a fifth store launch shows it; the development build
  // sends its press to the local server.
  piano->review_link->setVisible(true);
  QTest::mousePress(piano->review_link, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(doubles->urls.urls,
            std::vector<std::string>{
                "http://localhost:8087/click_from_app?app_id=mv&license_type=appstore&action=review"});
}

}  // namespace
