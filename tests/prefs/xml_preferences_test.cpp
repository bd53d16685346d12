#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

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

// Run as root (under sudo, say) in a user's settings folder, a link that the user planted
// must not turn the write into one of any file the link names.
TEST_F(XmlPreferencesTest, LinkOfAnotherUserIsNeitherFollowedNorWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root may give a link to another user";
  const fs::path outside = config_ / "outside";  // root's, a stand-in for /etc
  fs::create_directories(outside);
  const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n";
  std::ofstream(outside / "passwd") << passwd;
  struct Case {
    const char* what;
    fs::path target;
    bool swappedInWhileRunning;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"to a file of root's", outside / "passwd", false, {kParseError, kWriteFailure}},
      {"to a missing file in a folder of root's", outside / "new", false, {kWriteFailure}},
      {"swapped in while the program runs", outside / "passwd", true, {kWriteFailure}},
  };
  auto plantLink = [&](const fs::path& target) {
    fs::create_symlink(target, settingsFile());
    ASSERT_EQ(::lchown(settingsFile().c_str(), kNobody, kNobody), 0);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startAfresh();
    ASSERT_EQ(::chown((config_ / "Marivel").c_str(), kNobody, kNobody), 0);
    if (c.swappedInWhileRunning) {
      writeSettings("<xmldict><key>open_counter</key><integer>4</integer></xmldict>");
    } else {
      plantLink(c.target);
    }

    InitPrefFile("Marivel");
    if (c.swappedInWhileRunning) {
      fs::remove(settingsFile());
      plantLink(c.target);
    }
    SetPrefString("line", "\nevil::0:0::/root:/bin/sh\n");
    WritePrefFile();
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(readFile(outside / "passwd"), passwd);
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1) << "nothing made beside the target";
    EXPECT_TRUE(fs::is_symlink(settingsFile()));
    EXPECT_EQ(std::distance(fs::directory_iterator(config_ / "Marivel"), {}), 1) << "nothing beside the link";
  }
}

// A link into a dotfiles folder keeps working: the process's own, and, run as root, one of
// the user's that names the user's own file.
TEST_F(XmlPreferencesTest, LinkOfTheProcessUserOrOfItsTargetsOwnerIsFollowed) {
  std::vector<uid_t> owners{::geteuid()};
  if (::geteuid() == 0) owners.push_back(kNobody);
  for (uid_t owner : owners) {
    SCOPED_TRACE("owned by " + std::to_string(owner));
    startAfresh();
    fs::remove_all(config_ / "dotfiles");
    fs::create_directories(config_ / "dotfiles");
    const fs::path real = config_ / "dotfiles" / "marivel.xml";
    std::ofstream(real) << "<xmldict><key>open_counter</key><integer>4</integer></xmldict>";
    fs::create_symlink(real, settingsFile());
    for (const fs::path& item : {config_ / "dotfiles", real, settingsFile()}) {
      ASSERT_EQ(::lchown(item.c_str(), owner, owner), 0);
    }
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);

    InitPrefFile("Marivel");
    EXPECT_EQ(GetPrefInteger("open_counter", 0), 4);
    SetPrefInteger("open_counter", 5);
    WritePrefFile();
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_TRUE(fs::is_symlink(settingsFile()));
    auto reread = std::make_shared<values::Dictionary>();
    EXPECT_TRUE(XMLDictionary::LoadXML(reread, readFile(real)));
    EXPECT_EQ(valueText(reread), "{open_counter=i:5}");
    struct stat status {};
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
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

  // What the killed write left behind goes with the next write that succeeds.
  WritePrefFile();
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(settingsFile().parent_path()), {}), 1);
}

}  // namespace
