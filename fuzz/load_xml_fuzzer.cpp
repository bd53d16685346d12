// Any bytes as the text of a settings document. LoadXML must refuse or read them without
// crashing or hanging, and read the same from a file as from the text. Whatever it reads is
// then saved with SaveXML in both dialects, and the rule that xml_dictionary.h gives must
// hold: what SaveXML writes is the document of those values, and LoadXML reads it back to
// the same values (those that the dialect can hold); where SaveXML refuses, the text would
// not have read back, and the file on disk is as it was, with nothing left beside it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "prefs/folder_item.h"
#include "prefs/xml_dictionary.h"
#include "values/dictionary.h"

namespace {

namespace fs = std::filesystem;

// One private folder per fuzzing process for the file forms, removed when the process ends
// normally or on a broken rule.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "load-xml-fuzzer-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TemporaryFolder() { remove(); }
  void remove() const {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const TemporaryFolder& folder() {
  static const TemporaryFolder folder;
  return folder;
}

// Stops the fuzzer on a broken rule: abort() skips the folder's destructor.
void check(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "load_xml_fuzzer: %s\n", rule);
  folder().remove();
  std::abort();
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto loaded = std::make_shared<values::Dictionary>();
  const bool accepted = XMLDictionary::LoadXML(loaded, text);

  const fs::path path = folder().path() / "settings.xml";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
  FolderItem file(path);
  auto fromFile = std::make_shared<values::Dictionary>();
  check(XMLDictionary::LoadXML(fromFile, file) == accepted, "the file and the text are not read alike");
  if (!accepted) return 0;
  check(XMLDictionary::ExportXMLString(fromFile, false) == XMLDictionary::ExportXMLString(loaded, false),
        "the file and the text read to other values");

  for (bool plist : {false, true}) {
    const std::string before = contentOf(path);
    if (!XMLDictionary::SaveXML(loaded, file, plist)) {
      check(!XMLDictionary::LoadableXML(XMLDictionary::ExportXMLString(loaded, plist)),
            "SaveXML refused a document that reads back");
      check(contentOf(path) == before, "a refused save changed the file");
      check(std::distance(fs::directory_iterator(folder().path()), {}) == 1, "a refused save left a file");
      continue;
    }
    const std::string saved = contentOf(path);
    check(saved == XMLDictionary::ExportXMLString(loaded, plist), "SaveXML wrote another document");
    auto reread = std::make_shared<values::Dictionary>();
    check(XMLDictionary::LoadXML(reread, file), "what SaveXML wrote is refused");
    // Values read back the same write the very same text.
    check(XMLDictionary::ExportXMLString(reread, plist) == saved, "what SaveXML wrote reads back to other values");
  }
  return 0;
}
