#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "values/dictionary.h"
#include "values/variant.h"

struct XML_ParserStruct;

// Reads an XML dictionary document from its text as expat reports it, element by element:
// only the open elements are held, never a tree of the document, and expat's own work is
// linear in the text (attributes of one tag included). Time and memory so grow with the
// text and the values read alone, whatever the shape of the document.
//
// The document is refused when it is not well-formed XML, declares or references an
// entity, nests elements deeper than XMLDictionary::kMaxDepth levels (counted from the
// element that holds the top-level entries), or has the wrong root form or a version above
// the dialect's. What the reader accepts is read in a second pass, so a refused document
// changes nothing in the dictionary it was to fill.
class XmlDictionaryReader {
 public:
  static bool Accepts(std::string_view text);
  // Adds the document's entries to `target` as LoadXML describes; false when refused.
  static bool Read(std::string_view text, const std::shared_ptr<values::Dictionary>& target);

 private:
  // What an open element is to the reader.
  enum class Role {
    PropertyListRoot,  // "plist": its first element child must be the "dict" of the entries
    Entries,           // its children are entries or items: the root, a "dict", an "array"
    Key,               // a "key" whose text becomes the pending key
    Text,              // a value element read from its text
    Constant,          // "null", "true" or "false"
    Markup,            // an element inside a Key or Text element: part of that one's text
    Skipped,           // anything else, and everything while only checking
  };
  struct Frame {
    Role role;
    std::string name;
    values::Variant storage;     // Entries: the container it fills; Constant: its value
    values::Variant pendingKey;  // Entries: nil while no key is pending
    std::string text;              // Key, Text: the element's text so far
    bool open = true;              // Markup: the start tag still waits for its ">" or "/>"
    bool sawElement = false;       // PropertyListRoot: its first element child has come
  };

  // A null target only checks whether the document is accepted.
  explicit XmlDictionaryReader(std::shared_ptr<values::Dictionary> target);
  bool parse(std::string_view text);
  void refuse();

  void startElement(std::string_view name, const char** attributes);
  void startRoot(std::string_view name, const char** attributes);
  void startEntry(std::string_view name);
  void startMarkup(std::string_view name, const char** attributes);
  void endElement();
  void characters(std::string_view text);
  // Comments, processing instructions and CDATA bounds count only in the text of an element.
  void markup(std::string_view text);
  void closeStartTag();
  std::string* text();
  static std::string attribute(const char** attributes, std::string_view name);

  // Runs a call that expat makes with the reader as its user data, unless the document is
  // already refused; an exception stops the parse, to be thrown again once expat returns.
  template <class Call>
  static void guarded(void* reader, Call call);

  XML_ParserStruct* parser_ = nullptr;
  std::shared_ptr<values::Dictionary> target_;
  std::vector<Frame> open_;
  std::size_t textFrame_;  // the Key or Text frame whose text is being read, or npos
  double rootVersion_ = 0;
  bool plist_ = false;
  bool inCdata_ = false;
  bool refused_ = false;
  std::exception_ptr failure_;
};
