#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/dictionary.h"
#include "prefs/xml_dictionary.h"
#include "prefs/xml_preferences.h"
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
  const platform::Date date(2026, 12, 14, 6, 30, 0);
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
  EXPECT_EQ(GetPrefDate("when", platform::Date(2000, 1, 1)), date);
  EXPECT_EQ(GetPrefInteger("count", 0), 4);
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "Preferences Error!\n\nThis Key does not match the assigned Type!\nKey: when"});
}

TEST_F(XmlPreferencesTest, SettingsFileFoundAtStartUp) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> messages;  // at start-up, then from GetPrefInteger and SetPrefInteger
    std::string settings;               // what the store holds afterwards
  };
  const std::string counterAsText =
      "<xmldict version=\"1.1\"><key>open_counter</key><string>4</string></xmldict>";
  const Case cases[] = {
      {"counter as text", counterAsText, {kTypeOpenCounter, kTypeOpenCounter}, "{open_counter=s:\"4\"}"},
      {"counter as real",
       "<xmldict version=\"1.1\"><key>open_counter</key><real>4.0</real></xmldict>",
       {kTypeOpenCounter, kTypeOpenCounter},
       "{open_counter=r:4}"},
      {"property list",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>open_counter</key><integer>4</integer>"
       "</dict></plist>",
       {},
       "{open_counter=i:5}"},
      {"not XML", "open_counter = 4", {kParseError}, "{open_counter=i:1}"},
      {"empty", "", {kParseError}, "{open_counter=i:1}"},
      {"version 1.2",
       "<xmldict version=\"1.2\"><key>open_counter</key><integer>4</integer></xmldict>",
       {kParseError},
       "{open_counter=i:1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Release();
    messages().clear();
    writeSettings(c.file);

    InitPrefFile("Marivel");
    SetPrefInteger("open_counter", GetPrefInteger("open_counter", 0) + 1);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(valueText(prefs()), c.settings);

    // The next write leaves a file of the xmldict dialect that holds what memory holds.
    WritePrefFile();
    auto reread = std::make_shared<platform::Dictionary>();
    EXPECT_TRUE(XMLDictionary::LoadXML(reread, readFile(settingsFile())));
    EXPECT_EQ(valueText(reread), c.settings);
    EXPECT_NE(readFile(settingsFile()).find("<xmldict version=\"1.1\">"), std::string::npos);
  }
}

// Reading refuses what cannot be a settings file. Writing replaces only a regular file, as
// after any parse error; a FIFO or a device (or a link to one) stays as it was.
TEST_F(XmlPreferencesTest, WhatIsNoSettingsFileIsRefusedAndOnlyARegularFileReplaced) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& settings, const fs::path& folder);
    std::vector<std::string> messages;  // at start-up, then from the write
    bool (*afterwards)(const fs::path& settings, const fs::path& folder);  // what stands there
  };
  const Case cases[] = {
      {"a FIFO",
       [](const fs::path& settings, const fs::path&) { ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0); },
       {kParseError, kWriteFailure},
       [](const fs::path& settings, const fs::path&) { return fs::is_fifo(fs::symlink_status(settings)); }},
      {"a link to a FIFO",
       [](const fs::path& settings, const fs::path& folder) {
         ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
         fs::create_symlink(folder / "fifo", settings);
       },
       {kParseError, kWriteFailure},
       [](const fs::path& settings, const fs::path& folder) {
         return fs::is_symlink(settings) && fs::read_symlink(settings) == folder / "fifo" &&
                fs::is_fifo(fs::symlink_status(folder / "fifo"));
       }},
      {"a file too big to be one (sparse)",
       [](const fs::path& settings, const fs::path&) {
         std::ofstream(settings) << "<xmldict><key>open_counter</key><integer>4</integer></xmldict>";
         fs::resize_file(settings, XMLDictionary::kMaxDocumentSize + 1);
       },
       {kParseError},
       [](const fs::path& settings, const fs::path&) { return fs::file_size(settings) < 1000; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Release();
    messages().clear();
    fs::remove_all(config_ / "Marivel");
    fs::create_directories(config_ / "Marivel");
    c.make(settingsFile(), config_);

    InitPrefFile("Marivel");
    EXPECT_EQ(GetPrefInteger("open_counter", 0), 0);
    SetPrefInteger("open_counter", 1);
    WritePrefFile();
    EXPECT_EQ(messages(), c.messages);
    EXPECT_TRUE(c.afterwards(settingsFile(), config_));
    EXPECT_EQ(std::distance(fs::directory_iterator(config_ / "Marivel"), {}), 1) << "no file left beside it";
    fs::remove(config_ / "fifo");
  }
}

TEST_F(XmlPreferencesTest, EveryCallBeforeInitPrefFileShowsTheNotInitialisedMessage) {
  EXPECT_EQ(GetPrefInteger("open_counter", 7), 7);
  EXPECT_EQ(GetPrefString("s", "d"), "d");
  EXPECT_EQ(GetPrefBoolean("b", true), true);
  EXPECT_EQ(GetPrefDate("t", platform::Date(2001, 2, 3)), platform::Date(2001, 2, 3));
  SetPrefInteger("open_counter", 1);
  SetPrefString("s", "x");
  SetPrefBoolean("b", false);
  SetPrefDate("t", platform::Date(2001, 2, 3));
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
  InitPrefFile("Marivel");
  SetPrefInteger("open_counter", 41);
  WritePrefFile();
  const std::string old = readFile(settingsFile());

  pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // Settings big enough that each write takes a while, written over and over.
    for (int i = 0; i < 200000; ++i) SetPrefString("filler " + std::to_string(i), std::string(40, 'x'));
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
  EXPECT_TRUE(after == old || prefs()->count() == 200001) << "old file or the whole new one";
}

}  // namespace
