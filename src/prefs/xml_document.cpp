#include "prefs/xml_document.h"

#include <climits>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

namespace XMLDictionary {

namespace {

struct ParserContextFree {
  void operator()(xmlParserCtxt* context) const noexcept { xmlFreeParserCtxt(context); }
};

// No file or URL is ever opened for a document, whatever it declares.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void initialiseOnce() {
  static const bool initialised = [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(refuseExternalEntity);
    return true;
  }();
  (void)initialised;
}

// libxml2 prints its errors on stderr unless told otherwise; here they only decide whether
// the text is refused. Errors of level ERROR and above count, warnings do not, and neither
// do the namespace errors, which concern prefixes that XML itself gives no meaning to.
struct ErrorRecord {
  bool refused = false;
};

void recordError(void* record, xmlErrorPtr error) {
  if (error && error->level >= XML_ERR_ERROR && error->domain != XML_FROM_NAMESPACE) {
    static_cast<ErrorRecord*>(record)->refused = true;
  }
}

void ignoreGenericError(void*, const char*, ...) {}

// Routes this thread's libxml2 error reports to `record` for as long as it lives, and then
// restores the handlers that were there before.
class ErrorCapture {
 public:
  explicit ErrorCapture(ErrorRecord& record)
      : structured_(xmlStructuredError),
        structuredContext_(xmlStructuredErrorContext),
        generic_(xmlGenericError),
        genericContext_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(&record, recordError);
    xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
  }
  ~ErrorCapture() {
    xmlSetStructuredErrorFunc(structuredContext_, structured_);
    xmlSetGenericErrorFunc(genericContext_, generic_);
  }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

 private:
  xmlStructuredErrorFunc structured_;
  void* structuredContext_;
  xmlGenericErrorFunc generic_;
  void* genericContext_;
};

}  // namespace

XmlDocument ParseXmlDocument(std::string_view text, int maxDepth) {
  initialiseOnce();
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX) || maxDepth < 1) return nullptr;

  std::unique_ptr<xmlParserCtxt, ParserContextFree> context(xmlNewParserCtxt());
  if (!context) return nullptr;
  // libxml2 refuses an element once this many are open around it. Its default (256) is
  // below what the reader allows; XML_PARSE_HUGE would lift every other limit with it.
  xmlParserMaxDepth = static_cast<unsigned>(maxDepth - 1);

  ErrorRecord errors;
  ErrorCapture capture(errors);
  // No XML_PARSE_NOENT: entities stay references and are never expanded or fetched. No
  // XML_PARSE_NOBLANKS: text of white space alone is content like any other.
  XmlDocument document(xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()),
                                         nullptr, nullptr, XML_PARSE_NONET));
  if (!document || !context->wellFormed || errors.refused) return nullptr;
  return document;
}

}  // namespace XMLDictionary
