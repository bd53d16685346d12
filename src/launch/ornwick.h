#pragma once

#include <string>

// The launch module: the build settings the rest of the program reads, the launch sequence,
// the maker's tracking web links and saving the settings at quit.
namespace ornwick {

// The two values of distribution_mode.
inline constexpr const char* kDirectDistribution = "direct";
inline constexpr const char* kStoreDistribution = "appstore";

// Assigned by init, in this order, before anything reads them; empty until then.
extern std::string appname;
extern std::string appshortname;
extern std::string build_mode;         // "development", or anything else for production
extern std::string distribution_mode;  // kDirectDistribution or kStoreDistribution

// The maker's addresses: scheme and host, no path, no trailing slash.
extern const std::string site_url;
extern const std::string dev_site_url;
extern const std::string support_email;

// The two settings this build was configured with. init(build) lets a test launch a store
// or development build without a rebuild.
struct BuildSettings {
  std::string build_mode;
  std::string distribution_mode;
};
BuildSettings this_build();

// Assigns the build settings, prepares the settings file, shows the piano window and, in the
// store distribution, counts the launch, asking for a review on exactly the fifth one.
void init();
void init(const BuildSettings& build);

// Opens base + "/click_from_app?app_id=...&license_type=...&action=" + action, joined as is.
void open_url(const std::string& action);

// Writes the settings file; run when the application closes.
void save_prefs();

}  // namespace ornwick
