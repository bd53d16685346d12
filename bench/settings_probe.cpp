// Reads one settings file as the program does at start-up (InitPrefFile) and saves the
// settings as it does at quit (WritePrefFile: the file read again under the folder lock, a
// refused one kept aside, then written), in a settings folder of its own inside the scratch
// folder, and reports the time of each and the process's peak resident memory.
//
//   settings_probe <file> <scratch folder>
//   settings_probe --cap      prints the read cap in bytes
//
// Prints one line: accepted=<0|1> load_ms=<ms> saved=<0|1> save_ms=<ms> peak_rss_kb=<kB>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_clock.h"
#include "platform/message_box.h"
#include "platform/services.h"
#include "prefs/xml_dictionary.h"
#include "prefs/xml_preferences.h"

namespace {

// Counts the messages that the program would show.
class CountingMessageBox : public platform::MessageBox {
 public:
  void MsgBox(const std::string&) override { ++shown; }
  int shown = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--cap") == 0) {
    std::printf("%zu\n", XMLDictionary::kMaxDocumentSize);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <file> <scratch folder> | --cap\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path config = fs::absolute(argv[2]);
  fs::remove_all(config / "Marivel");
  fs::create_directories(config / "Marivel");
  fs::copy_file(argv[1], config / "Marivel" / "settings.xml");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  CountingMessageBox messages;
  platform::services().messageBox = &messages;

  const double start = nowMs();
  XMLPreferences::InitPrefFile("Marivel");
  const double loaded = nowMs();
  const bool accepted = messages.shown == 0;
  XMLPreferences::WritePrefFile();
  const double saved = nowMs();
  std::printf("accepted=%d load_ms=%.1f saved=%d save_ms=%.1f", accepted, loaded - start,
              messages.shown == (accepted ? 0 : 1), saved - loaded);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(" peak_rss_kb=%ld\n", usage.ru_maxrss);
  return 0;
}
