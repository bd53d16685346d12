#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_box.h"
#include "platform/services.h"
#include "prefs/xml_dictionary.h"
#include "prefs/xml_preferences.h"
#include "values/dictionary.h"
#include "test_doubles.h"
#include "value_text.h"

namespace {

namespace fs = std::filesystem;
using namespace XMLPreferences;

const std::string kNilFile = "Error Creating Preferences File!!!\n\nThe FolderItem was NIL! <InitPrefFile>";
const std::string kParseError =
    "Error Parsing the Preference File!!\n\nThe FolderItem used may not be the correct type of file!";
const std::string kNotInitialised =
    "Error Creating Preferences File!!!\n\nYou must call InitPrefFile() to initialize the preferences first!";
const std::string kWriteFailure =
    "Error Creating Preferences File!!!\n\nYou must call InitPrefFile to initialize the preferences first!";
const std::string kTypeOpenCounter =
    "Preferences Error!\n\nThis Key does not match the assigned Type!\nKey: open_counter";

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process and gives its exit code; -1 when it did not exit.
int inChild(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own empty configuration folder, a fresh store and a recording
// message box.
class XmlPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = fs::temp_directory_path() /
              ("marivel-prefs-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(config_);
    fs::create_directories(config_);
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    Release();
  }
  void TearDown() override {
    Release();
    fs::remove_all(config_);
  }

  fs::path settingsFile() const { return config_ / "Marivel" / "settings.xml"; }
  // Each case of a table starts as a run of its own on an empty settings folder.
  void startAfresh() {
    Release();
    messages().clear();
    fs::remove_all(config_ / "Marivel");
    fs::create_directories(config_ / "Marivel");
  }
  void writeSettings(const std::string& text) {
    fs::create_directories(settingsFile().parent_path());
    std::ofstream(settingsFile(), std::ios::binary) << text;
  }
  std::vector<std::string>& messages() { return doubles_.messages.texts; }

  fs::path config_;
  InstalledDoubles doubles_;
};

TEST_F(XmlPreferencesTest, FirstLaunchCreatesTheFolderAndWritesOnlyWhatWasSet) {
  InitPrefFile("Marivel");
  EXPECT_TRUE(fs::is_directory(settingsFile().parent_path()));
  EXPECT_FALSE(fs::exists(settingsFile()));
  EXPECT_EQ(GetPrefInteger("open_counter", 0), 0);
  EXPECT_EQ(GetPrefInteger("absent", 7), 7);
  EXPECT_EQ(prefs()->count(), 0) << "defaults are never stored";

  SetPrefInteger("open_counter", 1);
  EXPECT_FALSE(fs::exists(settingsFile())) << "a set changes memory only";
  WritePrefFile();

  EXPECT_EQ(readFile(settingsFile()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE xmldict PUBLIC \"-//Quobrin//DTD XMLDICT 1.1//EN\" "
            "\"http://www.quobrin.com/DTDs/XMLDict-1.1.dtd\">\n"
            "<xmldict version=\"1.1\">\n"
            "\t<key>open_counter</key>\n"
            "\t<integer>1</integer>\n"
            "</xmldict>\n");
  EXPECT_EQ(prefFile()->macType(), "TEXT");
  EXPECT_EQ(prefFile()->macCreator(), "ttxt");
  EXPECT_TRUE(messages().empty());

  Release();
  InitPrefFile("Marivel");
  EXPECT_EQ(GetPrefInteger("open_counter", 0), 1);
}

TEST_F(XmlPreferencesTest, TypedValuesAreSetReplacedAndReadBack) {
  InitPrefFile("Marivel");
  const values::Date date(2026, 12, 14, 6, 30, 0);
  SetPrefString("name", "first");
  SetPrefString("name", "second");
  SetPrefBoolean("flag", true);
  SetPrefDate("when", date);
  SetPrefInteger("count", 3);
  SetPrefInteger("count", 4);
  WritePrefFile();
  Release();

  InitPrefFile("Marivel");
  EXPECT_EQ(GetPrefString("name", "default"), "second");
  EXPECT_EQ(GetPrefBoolean("flag", false), true);
  EXPECT_EQ(GetPrefDate("when", std::nullopt), std::nullopt)
      << "a nil default is of another kind than a stored date";
  EXPECT_EQ(GetPrefDate("when", values::Date(2000, 1, 1)), date);
  EXPECT_EQ(GetPrefInteger("count", 0), 4);
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "Preferences Error!\n\nThis Key does not match the assigned Type!\nKey: when"});
}

TEST_F(XmlPreferencesTest, SettingsFileFoundAtStartUp) {
  // What stands on disk after the write: a file that could not be read is never lost.
  enum class OnDisk { Rewritten, KeptAsideAndRewritten, Unchanged };
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> messages;  // at start-up, from GetPrefInteger and SetPrefInteger, from the write
    std::string settings;               // what the store holds afterwards
    OnDisk onDisk;
  };
  const std::size_t cap = XMLDictionary::kMaxDocumentSize;
  const std::string counter = "<key>open_counter</key><integer>4</integer>";
  // Each ">" is written back as "&gt;": a file within the cap whose next write would not be.
  const std::string angles(cap / 4, '>');
  const Case cases[] = {
      {"counter as text",
       "<xmldict version=\"1.1\"><key>open_counter</key><string>4</string></xmldict>",
       {kTypeOpenCounter, kTypeOpenCounter},
       "{open_counter=s:\"4\"}",
       OnDisk::Rewritten},
      {"counter as real",
       "<xmldict version=\"1.1\"><key>open_counter</key><real>4.0</real></xmldict>",
       {kTypeOpenCounter, kTypeOpenCounter},
       "{open_counter=r:4}",
       OnDisk::Rewritten},
      {"property list",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + counter + "</dict></plist>",
       {},
       "{open_counter=i:5}",
       OnDisk::Rewritten},
      {"not XML", "open_counter = 4", {kParseError}, "{open_counter=i:1}", OnDisk::KeptAsideAndRewritten},
      {"empty", "", {kParseError}, "{open_counter=i:1}", OnDisk::KeptAsideAndRewritten},
      {"of a newer version",
       "<xmldict version=\"1.2\">" + counter + "</xmldict>",
       {kParseError},
       "{open_counter=i:1}",
       OnDisk::KeptAsideAndRewritten},
      {"larger than the read cap",
       "<xmldict>" + counter + "</xmldict>" + std::string(cap, '\n'),
       {kParseError},
       "{open_counter=i:1}",
       OnDisk::KeptAsideAndRewritten},
      {"read, but too large once written back",
       "<xmldict>" + counter + "<key>angles</key><string>" + angles + "</string></xmldict>",
       {kWriteFailure},
       "{open_counter=i:5, angles=s:\"" + angles + "\"}",
       OnDisk::Unchanged},
  };
  const fs::path kept = config_ / "Marivel" / "settings.xml.refused";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startAfresh();
    writeSettings(c.file);
    std::ofstream(kept) << "kept from an earlier run";

    InitPrefFile("Marivel");
    SetPrefInteger("open_counter", GetPrefInteger("open_counter", 0) + 1);
    ::testing::internal::CaptureStderr();
    WritePrefFile();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(valueText(prefs()), c.settings);

    if (c.onDisk == OnDisk::Unchanged) {
      EXPECT_EQ(readFile(settingsFile()), c.file);
      EXPECT_EQ(readFile(kept), "kept from an earlier run");
      continue;
    }
    // The write leaves a file of the xmldict dialect that holds what memory holds.
    auto reread = std::make_shared<values::Dictionary>();
    EXPECT_TRUE(XMLDictionary::LoadXML(reread, readFile(settingsFile())));
    EXPECT_EQ(valueText(reread), c.settings);
    EXPECT_NE(readFile(settingsFile()).find("<xmldict version=\"1.1\">"), std::string::npos);
    if (c.onDisk == OnDisk::Rewritten) {
      EXPECT_EQ(readFile(kept), "kept from an earlier run");
      EXPECT_EQ(said, "");
      continue;
    }
    // The refused file is kept beside it in place of the one kept before, once: later
    // writes leave that copy alone.
    EXPECT_EQ(said, "marivel: kept the settings file it could not read as " + kept.string() + "\n");
    WritePrefFile();
    EXPECT_EQ(readFile(kept), c.file);
  }
}

// Reading refuses what cannot be a settings file, and what cannot be read is never written
// over: a FIFO or a device (or a link to one) stays as it was.
TEST_F(XmlPreferencesTest, WhatIsNoSettingsFileIsRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& settings, const fs::path& folder);
    bool (*afterwards)(const fs::path& settings, const fs::path& folder);  // what stands there
  };
  const Case cases[] = {
      {"a FIFO",
       [](const fs::path& settings, const fs::path&) { ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0); },
       [](const fs::path& settings, const fs::path&) { return fs::is_fifo(fs::symlink_status(settings)); }},
      {"a link to a FIFO",
       [](const fs::path& settings, const fs::path& folder) {
         ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
         fs::create_symlink(folder / "fifo", settings);
       },
       [](const fs::path& settings, const fs::path& folder) {
         return fs::is_symlink(settings) && fs::read_symlink(settings) == folder / "fifo" &&
                fs::is_fifo(fs::symlink_status(folder / "fifo"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startAfresh();
    c.make(settingsFile(), config_);

    InitPrefFile("Marivel");
    EXPECT_EQ(GetPrefInteger("open_counter", 0), 0);
    SetPrefInteger("open_counter", 1);
    WritePrefFile();
    EXPECT_EQ(messages(), (std::vector<std::string>{kParseError, kWriteFailure}));
    EXPECT_TRUE(c.afterwards(settingsFile(), config_));
    EXPECT_EQ(std::distance(fs::directory_iterator(config_ / "Marivel"), {}), 1) << "no file left beside it";
    fs::remove(config_ / "fifo");
  }
}

// A valid file that its owner has made write-only: its settings cannot be read, and
// writing over it would lose them.
TEST_F(XmlPreferencesTest, FileItsUserMayNotReadIsLeftAlone) {
  const std::string valid = "<xmldict><key>open_counter</key><integer>4</integer></xmldict>";
  writeSettings(valid);
  ASSERT_EQ(::chmod(settingsFile().c_str(), 0200), 0);
  // Root reads any file, so the program runs as another user when the test runs as root.
  const bool root = ::geteuid() == 0;
  if (root) {
    for (const fs::path& item : {config_, config_ / "Marivel", settingsFile()}) {
      ASSERT_EQ(::chown(item.c_str(), kNobody, kNobody), 0);
    }
  }
  const int status = inChild([&] {
    if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 3;
    InitPrefFile("Marivel");
    SetPrefInteger("open_counter", 1);
    WritePrefFile();
    return messages() == std::vector<std::string>{kParseError, kWriteFailure} ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "1: other messages than a parse error and a write failure";
  ASSERT_EQ(::chmod(settingsFile().c_str(), 0600), 0);
  EXPECT_EQ(readFile(settingsFile()), valid);
  EXPECT_EQ(std::distance(fs::directory_iterator(config_ / "Marivel"), {}), 1) << "nothing beside it";
}

// Where a symbolic link may stand on the way to the settings file.
enum class LinkAt { ConfigFolder, SettingsFolder, SettingsFile };

std::string whereText(LinkAt at) {
  switch (at) {
    case LinkAt::ConfigFolder:
      return "the configuration folder";
    case LinkAt::SettingsFolder:
      return "the settings folder";
    case LinkAt::SettingsFile:
      return "the settings file";
  }
  return "";
}

// Every file and folder below `folder`, with the content of each file: what a run may not change.
std::map<fs::path, std::string> snapshot(const fs::path& folder) {
  std::map<fs::path, std::string> items;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    items[entry.path()] = entry.is_symlink() ? "-> " + fs::read_symlink(entry).string()
                          : entry.is_directory() ? "folder"
                                                 : readFile(entry.path());
  }
  return items;
}

// Run as root (under sudo, say) in a user's folder, a link that the user planted at the
// configuration folder, the settings folder or the settings file must not turn the run's
// reads and writes into ones of any file the link names: it is not followed, as if the file
// there could not be read.
TEST_F(XmlPreferencesTest, LinkOfAnotherUserIsNeitherFollowedNorWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root may give a link to another user";
  const fs::path outside = config_ / "outside";  // root's, a stand-in for /etc or /root
  const std::string rootsSettings = "<xmldict><key>open_counter</key><integer>9</integer></xmldict>";
  struct Case {
    LinkAt at;
    const char* what;
    std::string target;  // below `outside`
    bool swappedInWhileRunning = false;
    // Root's own link there leads on through the user's link in the user's dotfiles.
    bool throughRootsLink = false;
  };
  const Case cases[] = {
      {LinkAt::SettingsFile, "to a settings file of root's", "Marivel/settings.xml"},
      {LinkAt::SettingsFile, "to a missing file in a folder of root's", "Marivel/new.xml"},
      {LinkAt::SettingsFile, "swapped in while the program runs", "Marivel/settings.xml", true},
      {LinkAt::SettingsFolder, "to a folder of root's holding a settings file", "Marivel"},
      {LinkAt::SettingsFolder, "to an empty folder of root's", "empty"},
      {LinkAt::SettingsFolder, "to a missing folder in a folder of root's", "new"},
      {LinkAt::ConfigFolder, "to a folder of root's holding the settings folder", ""},
      {LinkAt::ConfigFolder, "to an empty folder of root's", "empty"},
      {LinkAt::SettingsFile, "to a settings file of root's", "Marivel/settings.xml", false, true},
      {LinkAt::SettingsFolder, "to a folder of root's holding a settings file", "Marivel", false, true},
      {LinkAt::ConfigFolder, "to a folder of root's holding the settings folder", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(whereText(c.at) + ", " + c.what + (c.throughRootsLink ? ", through a link of root's" : ""));
    startAfresh();
    fs::remove_all(outside);
    fs::create_directories(outside / "Marivel");
    fs::create_directories(outside / "empty");
    std::ofstream(outside / "Marivel" / "settings.xml") << rootsSettings;
    const auto before = snapshot(outside);

    // The user's configuration folder, and the link in it, are the user's.
    const fs::path home = config_ / "home";
    fs::remove_all(home);
    fs::create_directories(home);
    fs::path linkPath;
    switch (c.at) {
      case LinkAt::ConfigFolder:
        linkPath = home / ".config";
        break;
      case LinkAt::SettingsFolder:
        fs::create_directories(home / ".config");
        linkPath = home / ".config" / "Marivel";
        break;
      case LinkAt::SettingsFile:
        fs::create_directories(home / ".config" / "Marivel");
        linkPath = home / ".config" / "Marivel" / "settings.xml";
        break;
    }
    ASSERT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
    for (const auto& item : fs::recursive_directory_iterator(home)) {
      ASSERT_EQ(::lchown(item.path().c_str(), kNobody, kNobody), 0);
    }
    const fs::path dotfiles = config_ / "dotfiles";
    fs::remove_all(dotfiles);
    auto plantLink = [&] {
      if (c.throughRootsLink) {
        fs::create_directories(dotfiles);
        fs::create_symlink(outside / c.target, dotfiles / "link");
        ASSERT_EQ(::lchown(dotfiles.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::lchown((dotfiles / "link").c_str(), kNobody, kNobody), 0);
        fs::create_symlink(dotfiles / "link", linkPath);
      } else {
        fs::create_symlink(outside / c.target, linkPath);
        ASSERT_EQ(::lchown(linkPath.c_str(), kNobody, kNobody), 0);
      }
    };
    if (c.swappedInWhileRunning) {
      std::ofstream(linkPath) << "<xmldict><key>open_counter</key><integer>4</integer></xmldict>";
    } else {
      plantLink();
    }
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);

    InitPrefFile("Marivel");
    if (c.swappedInWhileRunning) {
      fs::remove(linkPath);
      plantLink();
    } else {
      EXPECT_EQ(GetPrefInteger("open_counter", 0), 0) << "root's settings were read";
    }
    SetPrefString("line", "\nevil::0:0::/root:/bin/sh\n");
    WritePrefFile();
    const std::vector<std::string> expected =
        c.swappedInWhileRunning ? std::vector<std::string>{kWriteFailure}
                                : std::vector<std::string>{kParseError, kWriteFailure};
    EXPECT_EQ(messages(), expected);
    EXPECT_EQ(snapshot(outside), before) << "something changed where the link leads";
    EXPECT_TRUE(fs::is_symlink(linkPath));
    EXPECT_EQ(std::distance(fs::directory_iterator(linkPath.parent_path()), {}), 1) << "nothing beside the link";
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
}

// Links into a dotfiles folder keep working, at any of the three places: the process's own,
// and, run as root, the user's that name the user's own folder or file, also through a
// further link of the user's; a link to a settings file not made yet makes it there.
TEST_F(XmlPreferencesTest, LinkOfTheProcessUserOrOfItsTargetsOwnerIsFollowed) {
  struct Owners {
    uid_t link;
    uid_t target;
  };
  std::vector<Owners> owners{{::geteuid(), ::geteuid()}};
  if (::geteuid() == 0) {
    owners.push_back({kNobody, kNobody});  // the user's own link, under sudo
    owners.push_back({0, kNobody});        // root's link to the user's file
  }
  const fs::path dotfiles = config_ / "dotfiles";
  for (const Owners& owner : owners) {
    for (LinkAt at : {LinkAt::ConfigFolder, LinkAt::SettingsFolder, LinkAt::SettingsFile}) {
      for (auto [made, chained] : {std::pair{true, false}, {false, false}, {true, true}}) {
        if (!made && at != LinkAt::SettingsFile) continue;
        SCOPED_TRACE(whereText(at) + (made ? "" : ", not made yet") + ", link of " + std::to_string(owner.link) +
                     " to " + std::to_string(owner.target) + "'s" +
                     (chained ? ", through a second, relative link of the target's owner" : ""));
        startAfresh();
        fs::remove_all(dotfiles);
        fs::remove_all(config_ / "config-link");
        fs::remove_all(config_ / "Marivel");
        fs::path real;     // the settings file
        fs::path target;   // what the link names
        fs::path link;
        switch (at) {
          case LinkAt::ConfigFolder:
            target = dotfiles / "config";
            real = target / "Marivel" / "settings.xml";
            link = config_ / "config-link";
            break;
          case LinkAt::SettingsFolder:
            target = dotfiles / "marivel";
            real = target / "settings.xml";
            link = config_ / "Marivel";
            break;
          case LinkAt::SettingsFile:
            target = real = dotfiles / "marivel.xml";
            link = settingsFile();
            fs::create_directories(settingsFile().parent_path());
            break;
        }
        fs::create_directories(real.parent_path());
        if (made) {
          std::ofstream(real) << "<xmldict><key>open_counter</key><integer>4</integer></xmldict>";
          ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        }
        if (chained) {
          fs::create_symlink(target.filename(), dotfiles / "via");  // relative, as a dotfiles tool makes it
          fs::create_symlink(dotfiles / "via", link);
        } else {
          fs::create_symlink(target, link);
        }
        for (const auto& item : fs::recursive_directory_iterator(dotfiles)) {
          ASSERT_EQ(::lchown(item.path().c_str(), owner.target, owner.target), 0);
        }
        ASSERT_EQ(::lchown(dotfiles.c_str(), owner.target, owner.target), 0);
        ASSERT_EQ(::lchown(link.c_str(), owner.link, owner.link), 0);
        if (at == LinkAt::ConfigFolder) ::setenv("XDG_CONFIG_HOME", link.c_str(), 1);

        InitPrefFile("Marivel");
        EXPECT_EQ(GetPrefInteger("open_counter", 0), made ? 4 : 0);
        SetPrefInteger("open_counter", 5);
        WritePrefFile();
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        EXPECT_TRUE(messages().empty()) << messages().front();
        EXPECT_TRUE(fs::is_symlink(link));
        auto reread = std::make_shared<values::Dictionary>();
        EXPECT_TRUE(XMLDictionary::LoadXML(reread, readFile(real)));
        EXPECT_EQ(valueText(reread), "{open_counter=i:5}");
        struct stat status {};
        ASSERT_EQ(::stat(real.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, owner.target);
        EXPECT_EQ(status.st_mode & 07777, made ? 0640u : 0600u);
      }
    }
  }
}

// Run as root in a user's configuration folder, the settings folder and file that the run
// makes are the user's, so that the user's own runs can read and write them.
TEST_F(XmlPreferencesTest, WhatRootMakesInAnotherUsersFolderIsTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_EQ(::chown(config_.c_str(), kNobody, kNobody), 0);
  InitPrefFile("Marivel");
  SetPrefInteger("open_counter", 1);
  WritePrefFile();
  for (const fs::path& item : {settingsFile().parent_path(), settingsFile()}) {
    struct stat status {};
    ASSERT_EQ(::stat(item.c_str(), &status), 0) << item;
    EXPECT_EQ(status.st_uid, kNobody) << item;
    EXPECT_EQ(status.st_gid, kNobody) << item;
  }

  const int status = inChild([&] {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 3;
    Release();
    InitPrefFile("Marivel");
    SetPrefInteger("open_counter", GetPrefInteger("open_counter", 0) + 1);
    WritePrefFile();
    return messages().empty() ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "1: the user's own run showed a message";
  auto reread = std::make_shared<values::Dictionary>();
  EXPECT_TRUE(XMLDictionary::LoadXML(reread, readFile(settingsFile())));
  EXPECT_EQ(valueText(reread), "{open_counter=i:2}");
}

TEST_F(XmlPreferencesTest, EveryCallBeforeInitPrefFileShowsTheNotInitialisedMessage) {
  EXPECT_EQ(GetPrefInteger("open_counter", 7), 7);
  EXPECT_EQ(GetPrefString("s", "d"), "d");
  EXPECT_EQ(GetPrefBoolean("b", true), true);
  EXPECT_EQ(GetPrefDate("t", values::Date(2001, 2, 3)), values::Date(2001, 2, 3));
  SetPrefInteger("open_counter", 1);
  SetPrefString("s", "x");
  SetPrefBoolean("b", false);
  SetPrefDate("t", values::Date(2001, 2, 3));
  WritePrefFile();
  EXPECT_EQ(messages(), std::vector<std::string>(9, kNotInitialised));
  EXPECT_FALSE(fs::exists(settingsFile().parent_path()));
  EXPECT_EQ(prefs(), nullptr);
}

TEST_F(XmlPreferencesTest, NoConfigurationFolderLeavesTheStoreNotInitialised) {
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  InitPrefFile("Marivel");
  if (!savedHome.empty()) ::setenv("HOME", savedHome.c_str(), 1);

  ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  InitPrefFile("a/b");  // a folder name that is no single name
  EXPECT_EQ(GetPrefInteger("open_counter", 0), 0);
  EXPECT_EQ(messages(), (std::vector<std::string>{kNilFile, kNilFile, kNotInitialised}));
}

TEST_F(XmlPreferencesTest, WithoutAnAbsoluteXdgConfigHomeTheFileIsInHomeDotConfig) {
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  ::setenv("HOME", config_.c_str(), 1);
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative"}) {
    SCOPED_TRACE(xdg ? xdg : "unset");
    if (xdg) {
      ::setenv("XDG_CONFIG_HOME", xdg, 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    Release();
    InitPrefFile("Marivel");
    ASSERT_NE(prefFile(), nullptr);
    EXPECT_EQ(prefFile()->path(), config_ / ".config" / "Marivel" / "settings.xml");
  }
  if (home) {
    ::setenv("HOME", savedHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(XmlPreferencesTest, FolderThatCannotBeCreatedShowsOnlyAtTheWrite) {
  // Root ignores permissions, so the configuration folder is made a regular file instead.
  std::ofstream(config_ / "file") << "in the way";
  ::setenv("XDG_CONFIG_HOME", (config_ / "file").c_str(), 1);

  InitPrefFile("Marivel");
  EXPECT_TRUE(messages().empty());
  SetPrefInteger("open_counter", 1);
  WritePrefFile();
  EXPECT_EQ(messages(), std::vector<std::string>{kWriteFailure});
  EXPECT_EQ(GetPrefInteger("open_counter", 0), 1) << "memory keeps the settings";
  EXPECT_EQ(prefFile()->macType(), "TEXT");
}

// A writer killed at any moment leaves the old file or the whole new one, never a part.
TEST_F(XmlPreferencesTest, WriterKilledMidWriteLeavesAReadableFile) {
  // As many entries of about 75 bytes as the read cap holds.
  const int kFillers = static_cast<int>(XMLDictionary::kMaxDocumentSize / 100);
  InitPrefFile("Marivel");
  SetPrefInteger("open_counter", 41);
  WritePrefFile();
  const std::string old = readFile(settingsFile());

  pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // Settings big enough that each write takes a while, written over and over.
    for (int i = 0; i < kFillers; ++i) SetPrefString("filler " + std::to_string(i), std::string(40, 'x'));
    for (;;) WritePrefFile();
  }
  // Kill as soon as a write is under way: its temporary file has appeared.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool writing = false;
  while (!writing && std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator(settingsFile().parent_path())) {
      writing = writing || entry.path().filename().string().starts_with(".settings.xml.");
    }
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(writer, SIGKILL);
  int status = 0;
  ::waitpid(writer, &status, 0);
  ASSERT_TRUE(writing) << "the child never started a write";
  ASSERT_TRUE(WIFSIGNALED(status));

  Release();
  InitPrefFile("Marivel");
  EXPECT_TRUE(messages().empty()) << messages().front();
  EXPECT_EQ(GetPrefInteger("open_counter", 0), 41);
  const std::string after = readFile(settingsFile());
  EXPECT_TRUE(after == old || prefs()->count() == kFillers + 1) << "old file or the whole new one";

  // What the killed write left behind goes with the next write that succeeds, once no write
  // can still be under way in it.
  for (const auto& entry : fs::directory_iterator(settingsFile().parent_path())) {
    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(2));
  }
  WritePrefFile();
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(settingsFile().parent_path()), {}), 1);
}

// Each write keeps aside the refused file that it finds at the settings file's name, and
// only that: what another run put there since start-up is never taken for it, and
// .refused, which may hold the refused file as another run kept it, is then left alone.
TEST_F(XmlPreferencesTest, WriteKeepsAsideOnlyTheRefusedFileItFinds) {
  const std::string refused = "<xmldict version=\"1.1\"><key>x</key>";
  const std::string editedAgain = "<xmldict version=\"1.2\"></xmldict>";
  const fs::path kept = config_ / "Marivel" / "settings.xml.refused";
  const std::string keptLine = "marivel: kept the settings file it could not read as " + kept.string() + "\n";
  struct Case {
    const char* what;
    std::function<void(const fs::path& settings)> meanwhile;
    std::string keptAfterwards;  // in .refused
    std::string settingsAfterwards;
    std::string said;
    // Inside the write, once it has read the file: as a program that writes it without the
    // lock (an editor) may.
    bool whileWriting = false;
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&) {}, refused, "{open_counter=i:1}", keptLine},
      {"another run kept it aside and wrote its settings",
       [&](const fs::path& settings) {
         fs::rename(settings, kept);
         std::ofstream(settings) << "<xmldict><key>theirs</key><true/></xmldict>";
       },
       refused, "{theirs=true, open_counter=i:1}", ""},
      {"it was removed", [](const fs::path& settings) { fs::remove(settings); }, "kept from an earlier run",
       "{open_counter=i:1}", ""},
      {"it was replaced by another refused file",
       [&](const fs::path& settings) {
         fs::remove(settings);
         std::ofstream(settings) << editedAgain;
       },
       editedAgain, "{open_counter=i:1}", keptLine},
      {"another program wrote its settings in its place while this write was under way",
       [&](const fs::path& settings) { std::ofstream(settings) << "<xmldict><key>theirs</key><true/></xmldict>"; },
       "kept from an earlier run", "{theirs=true, open_counter=i:1}", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startAfresh();
    writeSettings(refused);
    std::ofstream(kept) << "kept from an earlier run";
    InitPrefFile("Marivel");
    if (!c.whileWriting) c.meanwhile(settingsFile());
    SetPrefInteger("open_counter", 1);
    ::testing::internal::CaptureStderr();
    UpdatePrefFile([&] {
      if (c.whileWriting) c.meanwhile(settingsFile());
    });
    WritePrefFile();  // keeps nothing more
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(readFile(kept), c.keptAfterwards);
    auto reread = std::make_shared<values::Dictionary>();
    EXPECT_TRUE(XMLDictionary::LoadXML(reread, readFile(settingsFile())));
    EXPECT_EQ(valueText(reread), c.settingsAfterwards);
    EXPECT_EQ(messages(), std::vector<std::string>{kParseError});
  }
}

// Where the refused file cannot be kept (a folder stands at .refused), nothing is written
// over it: every save fails, and the terminal is told why once.
TEST_F(XmlPreferencesTest, RefusedFileThatCannotBeKeptAsideIsNotWrittenOver) {
  const std::string refused = "not XML";
  writeSettings(refused);
  fs::create_directory(config_ / "Marivel" / "settings.xml.refused");
  InitPrefFile("Marivel");
  SetPrefInteger("open_counter", 1);
  ::testing::internal::CaptureStderr();
  WritePrefFile();
  WritePrefFile();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "marivel: cannot keep the settings file it could not read as " +
                (config_ / "Marivel" / "settings.xml.refused").string() +
                " (Is a directory), so no settings are saved\n");
  EXPECT_EQ(messages(), (std::vector<std::string>{kParseError, kWriteFailure, kWriteFailure}));
  EXPECT_EQ(readFile(settingsFile()), refused);
  EXPECT_EQ(std::distance(fs::directory_iterator(config_ / "Marivel"), {}), 2) << "nothing more beside it";
}

// A write takes the settings as the file holds them then and puts on top only what this run
// set: what another run wrote meanwhile stays, and a change made from a stored value starts
// from the value stored then.
TEST_F(XmlPreferencesTest, WriteKeepsWhatAnotherRunWroteMeanwhile) {
  writeSettings("<xmldict><key>open_counter</key><integer>3</integer><key>mine</key><integer>1</integer></xmldict>");
  InitPrefFile("Marivel");
  SetPrefInteger("mine", 2);
  writeSettings("<xmldict><key>open_counter</key><integer>4</integer><key>mine</key><integer>1</integer>"
                "<key>theirs</key><true/></xmldict>");
  WritePrefFile();
  EXPECT_EQ(valueText(prefs()), "{open_counter=i:4, mine=i:2, theirs=true}");

  writeSettings("<xmldict><key>open_counter</key><integer>7</integer><key>mine</key><integer>1</integer></xmldict>");
  UpdatePrefFile([] { SetPrefInteger("open_counter", GetPrefInteger("open_counter", 0) + 1); });
  auto reread = std::make_shared<values::Dictionary>();
  EXPECT_TRUE(XMLDictionary::LoadXML(reread, readFile(settingsFile())));
  EXPECT_EQ(valueText(reread), "{open_counter=i:8, mine=i:1}") << "what this run set was written already";
  EXPECT_TRUE(messages().empty());
}

// A run that holds the file longer than a write takes (stopped midway, or on a disk that
// hangs) may still write it: a write that cannot have the file fails, and says so, rather
// than lose what that run writes; what it would have written goes with the next write.
TEST_F(XmlPreferencesTest, WriteThatCannotHaveTheFileFailsAndKeepsItsChanges) {
  const std::string theirs = "<xmldict><key>theirs</key><true/></xmldict>";
  writeSettings(theirs);
  InitPrefFile("Marivel");
  SetPrefInteger("mine", 1);
  const int other = ::open((config_ / "Marivel").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  WritePrefFile();
  EXPECT_EQ(messages(), std::vector<std::string>{kWriteFailure});
  EXPECT_EQ(readFile(settingsFile()), theirs);
  ::close(other);
  WritePrefFile();
  auto reread = std::make_shared<values::Dictionary>();
  EXPECT_TRUE(XMLDictionary::LoadXML(reread, readFile(settingsFile())));
  EXPECT_EQ(valueText(reread), "{theirs=true, mine=i:1}");
  EXPECT_EQ(messages().size(), 1u);
}

// A message box waits for the user: no other run's write may wait for it too, so the
// messages of a write come once the file is free again.
TEST_F(XmlPreferencesTest, WriteShowsItsMessagesOnceTheFileIsFree) {
  struct LockProbe : platform::MessageBox {
    fs::path folder;
    std::vector<bool> free;
    void MsgBox(const std::string&) override {
      const int other = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      free.push_back(::flock(other, LOCK_EX | LOCK_NB) == 0);
      ::close(other);
    }
  } probe;
  probe.folder = config_ / "Marivel";
  writeSettings("<xmldict><key>open_counter</key><string>4</string></xmldict>");
  InitPrefFile("Marivel");
  platform::MessageBox* const saved = platform::services().messageBox;
  platform::services().messageBox = &probe;
  UpdatePrefFile([] { SetPrefInteger("open_counter", GetPrefInteger("open_counter", 0) + 1); });
  platform::services().messageBox = saved;
  EXPECT_EQ(probe.free, (std::vector<bool>{true, true})) << "the two type messages";
}

// Two runs writing the same file at once, each counting in it over and over: no write fails,
// and no count is lost.
TEST_F(XmlPreferencesTest, RunsWritingAtOnceLoseNoWriteAndNoCount) {
  constexpr int kWrites = 1000;
  InitPrefFile("Marivel");
  WritePrefFile();
  Release();
  std::vector<pid_t> runs;
  for (int run = 0; run < 2; ++run) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InitPrefFile("Marivel");
      for (int i = 0; i < kWrites; ++i) {
        UpdatePrefFile([] { SetPrefInteger("open_counter", GetPrefInteger("open_counter", 0) + 1); });
      }
      ::_exit(static_cast<int>(std::min<std::size_t>(messages().size(), 100)));
    }
    runs.push_back(child);
  }
  for (pid_t run : runs) {
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "messages shown (up to 100)";
  }
  InitPrefFile("Marivel");
  EXPECT_EQ(GetPrefInteger("open_counter", 0), 2 * kWrites);
}

}  // namespace
