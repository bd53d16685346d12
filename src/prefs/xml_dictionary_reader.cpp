#include "prefs/xml_dictionary_reader.h"

#include <expat.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "prefs/folder_item.h"
#include "prefs/xml_dictionary.h"
#include "values/base64.h"
#include "values/collection.h"
#include "values/date.h"
#include "values/memory_block.h"

namespace {

using values::Collection;
using values::Dictionary;
using values::MemoryBlock;
using values::Variant;

// The number at the start of a text, after any white space: an optional sign, digits with
// an optional "." and fraction, an optional exponent. 0 when there is none.
double Val(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t\r\n");
  if (i == std::string_view::npos) return 0.0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  const std::size_t start = i;
  auto skipDigits = [&] {
    std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  std::size_t digits = skipDigits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += skipDigits();
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t mantissaEnd = i++;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (skipDigits() == 0) i = mantissaEnd;
  }
  double value = 0.0;
  auto result = std::from_chars(text.data() + start, text.data() + i, value);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

// Toward zero, held to the 32-bit range.
std::int32_t toInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (value >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

// The hexadecimal digits after the first character, up to the first other character;
// more than six digits keep the last six.
values::Color colorFromText(std::string_view text) {
  std::uint32_t rgb = 0;
  for (char c : text.substr(std::min<std::size_t>(1, text.size()))) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    rgb = (rgb << 4 | static_cast<std::uint32_t>(digit)) & 0xFFFFFF;
  }
  return values::Color{rgb};
}

// The value that an element read from its text stands for.
Variant valueFromText(std::string_view name, std::string&& text) {
  if (name == "integer") return Variant(toInt32(Val(text)));
  if (name == "real") return Variant(Val(text));
  if (name == "color") return Variant(colorFromText(text));
  if (name == "date") {
    auto date = values::Date::Parse(text);
    return date ? Variant(*date) : Variant();
  }
  if (name == "data") return Variant(std::make_shared<MemoryBlock>(values::DecodeBase64(text)));
  if (name == "file") return Variant(FolderItem::fromSaveInfo(values::DecodeBase64(text)));
  return Variant(std::move(text));  // "string"
}

bool readFromText(std::string_view name) {
  for (std::string_view textual : {"integer", "real", "date", "string", "color", "data", "file"}) {
    if (name == textual) return true;
  }
  return false;
}

// Text as markup: what XML reserves there becomes a reference, and so do the line ends and
// tabs of an attribute value, which a parser would otherwise turn into blanks.
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += attribute ? ">" : "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      case '\r': out += "&#13;"; break;
      case '\n': out += attribute ? "&#10;" : "\n"; break;
      case '\t': out += attribute ? "&#9;" : "\t"; break;
      default: out += c;
    }
  }
}

struct ParserFree {
  void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};

}  // namespace

bool XmlDictionaryReader::Accepts(std::string_view text) { return XmlDictionaryReader(nullptr).parse(text); }

bool XmlDictionaryReader::Read(std::string_view text, const std::shared_ptr<Dictionary>& target) {
  return Accepts(text) && XmlDictionaryReader(target).parse(text);
}

XmlDictionaryReader::XmlDictionaryReader(std::shared_ptr<Dictionary> target)
    : target_(std::move(target)), textFrame_(std::string::npos) {}

template <class Call>
void XmlDictionaryReader::guarded(void* data, Call call) {
  auto& reader = *static_cast<XmlDictionaryReader*>(data);
  if (reader.refused_) return;
  try {
    call(reader);
  } catch (...) {
    reader.failure_ = std::current_exception();
    reader.refuse();
  }
}

bool XmlDictionaryReader::parse(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
  // The encoding comes from a byte order mark or the XML declaration, UTF-8 without either.
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!parser) throw std::bad_alloc();
  parser_ = parser.get();
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(
      parser_,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        guarded(data, [&](XmlDictionaryReader& reader) { reader.startElement(name, attributes); });
      },
      [](void* data, const XML_Char*) { guarded(data, [](XmlDictionaryReader& reader) { reader.endElement(); }); });
  XML_SetCharacterDataHandler(parser_, [](void* data, const XML_Char* text, int length) {
    guarded(data, [&](XmlDictionaryReader& reader) {
      reader.characters(std::string_view(text, static_cast<std::size_t>(length)));
    });
  });
  XML_SetCommentHandler(parser_, [](void* data, const XML_Char* comment) {
    guarded(data, [&](XmlDictionaryReader& reader) { reader.markup(std::string("<!--") + comment + "-->"); });
  });
  XML_SetProcessingInstructionHandler(parser_, [](void* data, const XML_Char* target, const XML_Char* rest) {
    guarded(data, [&](XmlDictionaryReader& reader) {
      reader.markup(std::string("<?") + target + (*rest ? " " : "") + rest + "?>");
    });
  });
  XML_SetCdataSectionHandler(
      parser_,
      [](void* data) {
        guarded(data, [](XmlDictionaryReader& reader) {
          reader.markup("<![CDATA[");
          reader.inCdata_ = true;
        });
      },
      [](void* data) {
        guarded(data, [](XmlDictionaryReader& reader) {
          reader.inCdata_ = false;
          reader.markup("]]>");
        });
      });
  // expat takes any version number; XML 1.0's grammar allows only "1." and digits.
  XML_SetXmlDeclHandler(parser_, [](void* data, const XML_Char* version, const XML_Char*, int) {
    guarded(data, [&](XmlDictionaryReader& reader) {
      const std::string_view number = version ? version : "1.0";
      if (!number.starts_with("1.") || number.size() == 2 ||
          number.find_first_not_of("0123456789", 2) != std::string_view::npos) {
        reader.refuse();
      }
    });
  });
  // An entity is how a document blows up or reaches for other files, and the writer never
  // writes one: a document that declares one, or refers to one declared only in a DTD that
  // is never read, is not read at all rather than read with text left out. Nothing outside
  // the text is ever opened.
  XML_SetEntityDeclHandler(parser_, [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                       const XML_Char*, const XML_Char*, const XML_Char*) {
    guarded(data, [](XmlDictionaryReader& reader) { reader.refuse(); });
  });
  XML_SetSkippedEntityHandler(parser_, [](void* data, const XML_Char*, int) {
    guarded(data, [](XmlDictionaryReader& reader) { reader.refuse(); });
  });

  const bool wellFormed =
      XML_Parse(parser_, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  parser.reset();
  parser_ = nullptr;
  if (failure_) std::rethrow_exception(failure_);
  return wellFormed && !refused_;
}

void XmlDictionaryReader::refuse() {
  refused_ = true;
  XML_StopParser(parser_, XML_FALSE);
}

void XmlDictionaryReader::startElement(std::string_view name, const char** attributes) {
  // The reader reads no deeper than the writer writes; the "plist" around a property
  // list's entries is one level more.
  if (open_.size() >= static_cast<std::size_t>(XMLDictionary::kMaxDepth + (plist_ ? 1 : 0))) {
    refuse();
    return;
  }
  if (open_.empty()) {
    startRoot(name, attributes);
    return;
  }
  Frame& parent = open_.back();
  switch (parent.role) {
    case Role::PropertyListRoot:
      if (parent.sawElement) break;
      parent.sawElement = true;
      if (name != "dict" || rootVersion_ > Val("1.0")) {
        refuse();
        return;
      }
      open_.push_back({target_ ? Role::Entries : Role::Skipped, {}, Variant(target_)});
      return;
    case Role::Entries:
      startEntry(name);
      return;
    case Role::Key:
    case Role::Text:
    case Role::Markup:
      startMarkup(name, attributes);
      return;
    case Role::Constant:
    case Role::Skipped:
      break;
  }
  open_.push_back({Role::Skipped});
}

void XmlDictionaryReader::startRoot(std::string_view name, const char** attributes) {
  // A missing version reads as the empty text, whose number is 0.
  rootVersion_ = Val(attribute(attributes, "version"));
  plist_ = name == "plist";
  if (plist_) {
    open_.push_back({Role::PropertyListRoot});
    return;
  }
  // Any other root is read as the xmldict dialect.
  if (rootVersion_ > Val("1.1")) {
    refuse();
    return;
  }
  open_.push_back({target_ ? Role::Entries : Role::Skipped, {}, Variant(target_)});
}

// A child of the element that holds the entries: a key, or a value stored under the
// pending key when it ends.
void XmlDictionaryReader::startEntry(std::string_view name) {
  const Frame& parent = open_.back();
  Frame child{Role::Skipped, std::string(name)};
  if (parent.pendingKey.isNil() && name == "key") {
    child.role = Role::Key;
  } else if (name == "null" || name == "true" || name == "false") {
    child.role = Role::Constant;
    if (name != "null") child.storage = Variant(name == "true");
  } else if (readFromText(name)) {
    child.role = Role::Text;
  } else if (name == "dict") {
    // Merged into the dictionary already stored under the key, if there is one.
    auto dictionary = XMLDictionary::StorageByKey(parent.storage, parent.pendingKey).objectValue<Dictionary>();
    child.role = Role::Entries;
    child.storage = Variant(dictionary ? dictionary : std::make_shared<Dictionary>());
  } else if (name == "array") {
    child.role = Role::Entries;
    child.storage = Variant(std::make_shared<Collection>());
  }
  if (child.role == Role::Key || child.role == Role::Text) textFrame_ = open_.size();
  open_.push_back(std::move(child));
}

void XmlDictionaryReader::startMarkup(std::string_view name, const char** attributes) {
  closeStartTag();
  std::string& out = *text();
  out += '<';
  out += name;
  for (const char** attribute = attributes; *attribute; attribute += 2) {
    out += ' ';
    out += attribute[0];
    out += "=\"";
    appendEscaped(out, attribute[1], true);
    out += '"';
  }
  open_.push_back({Role::Markup, std::string(name)});
}

void XmlDictionaryReader::endElement() {
  Frame frame = std::move(open_.back());
  open_.pop_back();
  if (frame.role == Role::Markup) {
    *text() += frame.open ? "/>" : "</" + frame.name + ">";
    return;
  }
  if (frame.role == Role::Key || frame.role == Role::Text) textFrame_ = std::string::npos;
  if (frame.role == Role::PropertyListRoot && !frame.sawElement) {
    refuse();
    return;
  }
  if (open_.empty() || open_.back().role != Role::Entries) return;

  Frame& parent = open_.back();
  switch (frame.role) {
    case Role::Key:
      parent.pendingKey = Variant(std::move(frame.text));
      return;
    case Role::Text:
      XMLDictionary::StoreValue(parent.pendingKey, valueFromText(frame.name, std::move(frame.text)), parent.storage);
      break;
    case Role::Constant:
    case Role::Entries:
      XMLDictionary::StoreValue(parent.pendingKey, frame.storage, parent.storage);
      break;
    default:
      break;  // an element of no value kind stores nothing, but uses up the key
  }
  parent.pendingKey = Variant();
}

void XmlDictionaryReader::characters(std::string_view characters) {
  std::string* out = text();
  if (!out) return;
  // Text directly in the element is its value; inside markup it is markup again.
  if (open_.back().role != Role::Markup || inCdata_) {
    *out += characters;
    return;
  }
  closeStartTag();
  appendEscaped(*out, characters, false);
}

void XmlDictionaryReader::markup(std::string_view markup) {
  if (std::string* out = text()) {
    closeStartTag();
    *out += markup;
  }
}

// An element inside a text gets the ">" of its start tag once something comes inside it;
// an element with nothing inside ends "/>".
void XmlDictionaryReader::closeStartTag() {
  if (open_.empty() || open_.back().role != Role::Markup || !open_.back().open) return;
  open_.back().open = false;
  *text() += '>';
}

std::string* XmlDictionaryReader::text() {
  return textFrame_ == std::string::npos ? nullptr : &open_[textFrame_].text;
}

// A value that a DTD in the document declares as the default counts as given, as XML has it.
std::string XmlDictionaryReader::attribute(const char** attributes, std::string_view name) {
  for (const char** attribute = attributes; *attribute; attribute += 2) {
    if (attribute[0] == name) return attribute[1];
  }
  return {};
}
