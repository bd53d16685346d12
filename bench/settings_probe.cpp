// Reads one settings file as the program does at start-up and saves what it read as the
// program does at quit, and reports the time of each and the process's peak resident memory.
//
//   settings_probe <file> <file to save to>
//   settings_probe --cap      prints the read cap in bytes
//
// Prints one line: accepted=<0|1> load_ms=<ms> saved=<0|1|-> save_ms=<ms|-> peak_rss_kb=<kB>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "bench_clock.h"
#include "prefs/folder_item.h"
#include "prefs/xml_dictionary.h"
#include "values/dictionary.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--cap") == 0) {
    std::printf("%zu\n", XMLDictionary::kMaxDocumentSize);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <file> <file to save to> | --cap\n", argv[0]);
    return 2;
  }
  auto settings = std::make_shared<values::Dictionary>();
  const double start = nowMs();
  const bool accepted = XMLDictionary::LoadXML(settings, FolderItem(argv[1]));
  const double loaded = nowMs();
  std::printf("accepted=%d load_ms=%.1f", accepted, loaded - start);
  if (accepted) {
    FolderItem out(argv[2]);
    const bool saved = XMLDictionary::SaveXML(settings, out, false);
    std::printf(" saved=%d save_ms=%.1f", saved, nowMs() - loaded);
  } else {
    std::printf(" saved=- save_ms=-");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(" peak_rss_kb=%ld\n", usage.ru_maxrss);
  return 0;
}
