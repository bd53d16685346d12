#include "launch/ornwick.h"

#include <QLabel>
#include <cstdint>

#include "launch/help_about.h"
#include "launch/review_us.h"
#include "piano_window/window1.h"
#include "platform/services.h"
#include "platform/url_opener.h"
#include "prefs/xml_preferences.h"

#ifndef MARIVEL_DISTRIBUTION
#error "MARIVEL_DISTRIBUTION must name the distribution this build is for"
#endif
#ifndef MARIVEL_BUILD_MODE
#error "MARIVEL_BUILD_MODE must name the build mode"
#endif

namespace ornwick {

std::string appname;
std::string appshortname;
std::string build_mode;
std::string distribution_mode;

const std::string site_url = "https://www.example.com";
const std::string dev_site_url = "http://localhost:8087";
const std::string support_email = "support@example.com";

namespace {

// The launch whose review request the store build shows.
constexpr int kReviewLaunch = 5;

void connectWindowHooks() {
  Window1Hooks& hooks = Window1::hooks();
  hooks.showHelp = [] {
    HelpAbout* help = HelpAbout::instance();
    // show() leaves a minimised window an icon: the user asked to see it.
    help->setWindowState(help->windowState() & ~Qt::WindowMinimized);
    help->show();
    help->raise();
    help->activateWindow();
  };
  hooks.openUrl = [](const QString& action) { open_url(action.toStdString()); };
  hooks.isDirectDistribution = [] { return distribution_mode == kDirectDistribution; };
}

}  // namespace

BuildSettings this_build() { return {MARIVEL_BUILD_MODE, MARIVEL_DISTRIBUTION}; }

void init() { init(this_build()); }

void init(const BuildSettings& build) {
  appname = "Marivel";
  appshortname = "mv";
  build_mode = build.build_mode;
  distribution_mode = build.distribution_mode;

  // The settings folder is named after appname, so this must follow the assignments.
  XMLPreferences::InitPrefFile(appname);

  connectWindowHooks();
  Window1* piano = Window1::instance();
  piano->show();

  if (distribution_mode != kStoreDistribution) return;

  // Read, counted and written at once, so a crash before quit still counts this launch, and
  // from the file as it is then, so a piano started beside this one counts its own launch too.
  std::int32_t launches = 0;
  XMLPreferences::UpdatePrefFile([&launches] {
    // Counted modulo 2^32 like the stored 32-bit value, so a hand-edited maximum cannot overflow.
    launches = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(XMLPreferences::GetPrefInteger("open_counter", 0)) + 1u);
    XMLPreferences::SetPrefInteger("open_counter", launches);
  });

  if (launches == kReviewLaunch) {
    ReviewUs::instance()->show();
    piano->review_link->setVisible(true);
  }
}

void open_url(const std::string& action) {
  const std::string& base = build_mode == "development" ? dev_site_url : site_url;
  platform::services().urlOpener->ShowURL(base + "/click_from_app?app_id=" + appshortname +
                                          "&license_type=" + distribution_mode +
                                          "&action=" + action);
}

void save_prefs() { XMLPreferences::WritePrefFile(); }

}  // namespace ornwick
