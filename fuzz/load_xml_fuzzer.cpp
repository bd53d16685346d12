// Any bytes as the text of a settings document: LoadXML must refuse or read them without
// crashing or hanging, and whatever it reads must survive being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dictionary.h"
#include "prefs/xml_dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto loaded = std::make_shared<platform::Dictionary>();
  if (!XMLDictionary::LoadXML(loaded, std::string_view(reinterpret_cast<const char*>(data), size))) {
    return 0;
  }
  for (bool plist : {false, true}) {
    const std::string written = XMLDictionary::ExportXMLString(loaded, plist);
    auto reread = std::make_shared<platform::Dictionary>();
    if (!XMLDictionary::LoadXML(reread, written)) std::abort();
    // The property-list dialect loses kinds (nil, colours, files become false), so only the
    // xmldict dialect must give back the same document; both must read back.
    if (!plist && XMLDictionary::ExportXMLString(reread, false) != written) std::abort();
  }
  return 0;
}
