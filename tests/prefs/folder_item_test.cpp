/*
 * Checks that FolderItem::keepAs gives a second name only to the exact file that a read returned.
 * For each case and each way of naming the file (directly or through a symbolic link), a fresh
 * folder gets one file, and a FolderItem reads it. The case's action then runs on the real file,
 * and keepAs(".kept", version) is called with the version that read returned. The test expects
 * Kept when nothing changed, Gone once the file's content or identity changed, and Failed when a
 * folder blocks the second name.
 */
#include "prefs/folder_item.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// keepAs gives the second name to the very file that a read found, and to nothing that has
// taken its place since, whoever put it there.
TEST(FolderItemTest, KeepAsKeepsOnlyTheFileThatWasRead) {
  // The process id in the name keeps separate test processes apart. The folder is cleared before
  // each case and removed at the end.
  const fs::path folder = fs::temp_directory_path() / ("marivel-folder-item-" + std::to_string(::getpid()));
  using Outcome = FolderItem::Keeping::Outcome;
  struct Case {
    const char* what;
    std::function<void(const fs::path& file)> meanwhile;
    Outcome outcome;
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&) {}, Outcome::Kept},
      {"written again in place", [](const fs::path& file) { std::ofstream(file, std::ios::app) << "more"; },
       Outcome::Gone},
      {"another file put in its place",
       [](const fs::path& file) {
         std::ofstream(file.string() + ".new") << "read";
         fs::rename(file.string() + ".new", file);
       },
       Outcome::Gone},
      {"removed", [](const fs::path& file) { fs::remove(file); }, Outcome::Gone},
      {"a folder at the second name", [](const fs::path& file) { fs::create_directory(file.string() + ".kept"); },
       Outcome::Failed},
  };
  for (const auto& c : cases) {
    for (bool linked : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (linked ? ", through a link" : ""));
      fs::remove_all(folder);
      fs::create_directories(folder / "real");
      const fs::path real = folder / "real" / "file";
      std::ofstream(real) << "read";
      // With linked, the FolderItem names the link, yet keepAs must still put ".kept" beside the
      // real file, as the path check below requires.
      if (linked) fs::create_symlink(real, folder / "file");
      FolderItem item(linked ? folder / "file" : real);

      const FolderItem::Reading reading = item.read(100);
      ASSERT_EQ(reading.found, FolderItem::Found::File);
      // The action runs after read and before keepAs, so keepAs sees whatever it did. The file is
      // read into before afterwards, to show that keepAs leaves the file at the name alone.
      c.meanwhile(real);
      const std::string before = readFile(real);
      const FolderItem::Keeping keeping = item.keepAs(".kept", reading.version);
      EXPECT_EQ(keeping.outcome, c.outcome);
      EXPECT_EQ(keeping.path, real.string() + ".kept") << "beside the file, not the link";
      EXPECT_EQ(fs::is_regular_file(real.string() + ".kept"), c.outcome == Outcome::Kept);
      if (c.outcome == Outcome::Kept) EXPECT_EQ(readFile(real.string() + ".kept"), "read");
      if (c.outcome == Outcome::Failed) EXPECT_EQ(keeping.error, std::errc::is_a_directory);
      EXPECT_EQ(readFile(real), before) << "the file at the name is left as it is";
      // The expected count is 1 if the file still exists, plus 1 unless the outcome is Gone. For
      // example, "removed" gives 0 + 0, and "a folder at the second name" gives 1 + 1, since the
      // folder counts as an entry.
      EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), {}),
                fs::exists(real) + (c.outcome != Outcome::Gone))
          << "nothing left beside them";
    }
  }
  fs::remove_all(folder);
}

}  // namespace
