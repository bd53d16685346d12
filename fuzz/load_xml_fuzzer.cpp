// Any bytes as the text of a settings document: LoadXML must refuse or read them without
// crashing or hanging, read the same from a file as from the text, and whatever it reads
// must survive being written, as text and through SaveXML, and read again.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "prefs/folder_item.h"
#include "prefs/xml_dictionary.h"
#include "values/dictionary.h"

namespace {

// One private folder per fuzzing process for the file forms, removed when it ends.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "load-xml-fuzzer-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& folder() {
  static const TemporaryFolder folder;
  return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto loaded = std::make_shared<values::Dictionary>();
  const bool accepted = XMLDictionary::LoadXML(loaded, text);

  FolderItem file(folder() / "settings.xml");
  std::ofstream(file.path(), std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
  auto fromFile = std::make_shared<values::Dictionary>();
  if (XMLDictionary::LoadXML(fromFile, file) != accepted) std::abort();
  if (!accepted) return 0;
  const std::string written = XMLDictionary::ExportXMLString(loaded, false);
  if (XMLDictionary::ExportXMLString(fromFile, false) != written) std::abort();

  for (bool plist : {false, true}) {
    const std::string rewritten = XMLDictionary::ExportXMLString(loaded, plist);
    auto reread = std::make_shared<values::Dictionary>();
    if (!XMLDictionary::LoadXML(reread, rewritten)) std::abort();
    // The property-list dialect loses kinds (nil, colours, files become false), so only the
    // xmldict dialect must give back the same document; both must read back.
    if (!plist && XMLDictionary::ExportXMLString(reread, false) != written) std::abort();

    if (!XMLDictionary::SaveXML(loaded, file, plist)) std::abort();
    auto saved = std::make_shared<values::Dictionary>();
    if (!XMLDictionary::LoadXML(saved, file)) std::abort();
    if (XMLDictionary::ExportXMLString(saved, plist) != XMLDictionary::ExportXMLString(reread, plist)) {
      std::abort();
    }
  }
  return 0;
}
