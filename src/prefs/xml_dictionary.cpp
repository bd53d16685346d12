#include "prefs/xml_dictionary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "prefs/xml_dictionary_reader.h"
#include "values/base64.h"
#include "values/collection.h"
#include "values/memory_block.h"

namespace XMLDictionary {

namespace {

using values::Collection;
using values::MemoryBlock;

constexpr std::string_view kEndOfLine = "\n";
constexpr int kBase64LineWidth = 45;

struct Dialect {
  const char* root;
  const char* version;
  const char* publicId;
  const char* systemId;
};
constexpr Dialect kPropertyList{"plist", "1.0", "-//Apple Computer//DTD PLIST 1.0//EN",
                                "http://www.apple.com/DTDs/PropertyList-1.0.dtd"};
constexpr Dialect kXmlDict{"xmldict", "1.1", "-//Quobrin//DTD XMLDICT 1.1//EN",
                           "http://www.quobrin.com/DTDs/XMLDict-1.1.dtd"};

const Dialect& dialectOf(bool plist) { return plist ? kPropertyList : kXmlDict; }

// Gathers serialised text. XML parsers turn a literal CR in text into LF, so a CR that a
// value holds is written as a character reference to come back as a CR; the writer's own
// whitespace has no CR in it.
class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override {
    std::string_view text(static_cast<const char*>(data), size);
    for (std::size_t cr; (cr = text.find('\r')) != std::string_view::npos; text.remove_prefix(cr + 1)) {
      out_.append(text.substr(0, cr));
      out_ += "&#13;";
    }
    out_.append(text);
  }

 private:
  std::string& out_;
};

// The real pattern "-#.0##############": rounded to 15 decimals, trailing zeros dropped
// down to one, no integer digit when the integer part is 0, no exponent, "." always.
std::string realText(double value) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 15);
  std::string text(buffer, result.ptr);
  if (!std::isfinite(value)) return text;
  bool negative = text.front() == '-';
  if (negative) text.erase(0, 1);
  while (text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  if (text.starts_with("0.")) text.erase(0, 1);
  // A value that rounds to zero shows as zero, without a sign.
  if (negative && text.find_first_not_of("0.") != std::string::npos) text.insert(0, "-");
  return text;
}

std::string colorText(values::Color color) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", color.rgb & 0xFFFFFF);
  return text;
}

// The text with every character that XML cannot hold, not even as a character reference,
// replaced by U+FFFD: the control characters other than TAB, LF and CR (NUL included),
// U+FFFE and U+FFFF, and every byte sequence that is not UTF-8 (one U+FFFD for each
// maximal ill-formed part, as Unicode advises). The place of each loss stays visible and
// the document stays one that every XML parser reads.
std::string xmlCharacters(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byteAt(i);
    std::size_t length = 1;
    char32_t code = lead;
    // The bounds of the second byte exclude overlong forms, surrogates and values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else if (lead >= 0x80) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < length && i + k < text.size(); ++k) {
      const unsigned char next = byteAt(i + k);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) break;
      code = code << 6 | (next & 0x3F);
    }
    if (k < length) {
      out += kReplacement;
      i += k;
      continue;
    }
    const bool xmlChar = code == '\t' || code == '\n' || code == '\r' ||
                         (code >= 0x20 && code != 0xFFFE && code != 0xFFFF);
    if (xmlChar) {
      out.append(text.substr(i, length));
    } else {
      out += kReplacement;
    }
    i += length;
  }
  return out;
}

// Gives the length of the text as it is, which its written form is never shorter than.
std::size_t appendText(pugi::xml_node element, const std::string& text) {
  element.append_child(pugi::node_pcdata).set_value(xmlCharacters(text).c_str());
  return text.size();
}

// The element name of a value, by the writer's order of kinds.
const char* valueElementName(const Variant& value, bool plist) {
  switch (value.kind()) {
    case Variant::Kind::Nil:
      return plist ? "false" : "null";
    case Variant::Kind::Integer:
      return "integer";
    case Variant::Kind::Double:
      return "real";
    case Variant::Kind::Date:
      return "date";
    case Variant::Kind::Text:
      return "string";
    case Variant::Kind::Object:
      if (value.objectValue<Dictionary>()) return "dict";
      if (value.objectValue<MemoryBlock>()) return "data";
      if (value.objectValue<Collection>()) return "array";
      if (value.objectValue<FolderItem>()) return plist ? "false" : "file";
      return plist ? "false" : "null";
    case Variant::Kind::Boolean:
      return value.booleanValue() ? "true" : "false";
    case Variant::Kind::Color:
      return plist ? "false" : "color";
  }
  return plist ? "false" : "null";
}

// Base64 lines, each its own text node indented like the element. Gives their length.
std::size_t appendBase64Lines(pugi::xml_node element, const std::string& bytes, std::int32_t level) {
  std::string encoded = values::EncodeBase64(bytes, kBase64LineWidth);
  if (encoded.empty()) return 0;  // an empty block holds no line at all
  std::size_t start = 0;
  for (;;) {
    std::size_t end = encoded.find("\r\n", start);
    pugi::xml_node line = element.append_child(pugi::node_pcdata);
    line.set_value(encoded.substr(start, end - start).c_str());
    IndentNode(line, level, false);
    if (end == std::string::npos) return encoded.size();
    start = end + 2;
  }
}

// The number of bytes that the indentation of an element at that level takes.
std::size_t indentationLength(std::int32_t level) {
  return kEndOfLine.size() + static_cast<std::size_t>(std::max(level, 0));
}

// The document, its root filled by the walk.
std::unique_ptr<pugi::xml_document> exportDocument(const std::shared_ptr<Dictionary>& dictionary, bool plist,
                                                   ExportWalk& walk) {
  auto document = std::make_unique<pugi::xml_document>();
  pugi::xml_node declaration = document->append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";

  const Dialect& dialect = dialectOf(plist);
  pugi::xml_node root = document->append_child(dialect.root);
  root.append_attribute("version") = dialect.version;
  if (plist) {
    pugi::xml_node dict = root.append_child("dict");
    ParseStorage(Variant(dictionary), dict, walk, 1, plist);
    IndentNode(root, 0, true);
    IndentNode(dict, 0, true);
  } else {
    ParseStorage(Variant(dictionary), root, walk, 1, plist);
    IndentNode(root, 0, true);
  }
  document->append_child(pugi::node_pcdata).set_value(std::string(kEndOfLine).c_str());
  return document;
}

// The document's text, its DOCTYPE line second.
std::string documentText(const pugi::xml_document& document, bool plist) {
  std::string text;
  StringWriter writer(text);
  document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);

  const Dialect& dialect = dialectOf(plist);
  std::string doctype = std::string("<!DOCTYPE ") + dialect.root + " PUBLIC \"" + dialect.publicId +
                        "\" \"" + dialect.systemId + "\">" + std::string(kEndOfLine);
  std::size_t afterDeclaration = text.find(kEndOfLine) + kEndOfLine.size();
  text.insert(afterDeclaration, doctype);
  return text;
}

}  // namespace

// ---- Writer ----

std::unique_ptr<pugi::xml_document> ExportXML(const std::shared_ptr<Dictionary>& dictionary,
                                              bool plist) {
  ExportWalk walk;
  return exportDocument(dictionary, plist, walk);
}

std::string ExportXMLString(const std::shared_ptr<Dictionary>& dictionary, bool plist) {
  return documentText(*ExportXML(dictionary, plist), plist);
}

bool SaveXML(const std::shared_ptr<Dictionary>& dictionary, FolderItem& file,
             bool plist) {
  // A text longer than the cap is left off early: indentation grows with the square of the
  // depth, and a document read within the cap could make hundreds of megabytes of it.
  ExportWalk walk;
  walk.limit = kMaxDocumentSize;
  auto document = exportDocument(dictionary, plist, walk);
  if (walk.tooLong()) return false;
  const std::string text = documentText(*document, plist);
  // A file that the next start would refuse would be lost at the save after it.
  if (!LoadableXML(text) || !file.replaceContents(text)) return false;
  file.setMacType("");
  file.setMacCreator("");
  return true;
}

void ParseStorage(const Variant& storage, pugi::xml_node element, ExportWalk& walk, std::int32_t level,
                  bool plist) {
  if (walk.tooLong() || !walk.visited.insert(storage).second) return;

  const std::int32_t count = StorageCount(storage);
  for (std::int32_t i = 0; i < count && !walk.tooLong(); ++i) {
    Variant key = StorageKey(storage, i);
    if (!key.isNil()) {
      pugi::xml_node keyElement = element.append_child("key");
      walk.length += appendText(keyElement, key.toText());
      IndentNode(keyElement, level, false);
      walk.length += indentationLength(level) + 6;  // at least <key/>
    }

    Variant value = StorageValue(storage, i);
    const std::string_view name = valueElementName(value, plist);
    pugi::xml_node valueElement = element.append_child(name.data());
    bool container = false;
    if (name == "integer" || name == "string") {
      walk.length += appendText(valueElement, value.toText());
    } else if (name == "real") {
      walk.length += appendText(valueElement, realText(value.doubleValue()));
    } else if (name == "date") {
      walk.length += appendText(valueElement, value.dateValue()->SQLDateTime());
    } else if (name == "color") {
      walk.length += appendText(valueElement, colorText(value.colorValue()));
    } else if (name == "dict" || name == "array") {
      ParseStorage(value, valueElement, walk, level + 1, plist);
      container = true;
    } else if (name == "data") {
      walk.length += appendBase64Lines(valueElement, value.objectValue<MemoryBlock>()->bytes(), level);
      container = true;
    } else if (name == "file") {
      walk.length += appendBase64Lines(valueElement, value.objectValue<FolderItem>()->getSaveInfo(), level);
      container = true;
    }
    IndentNode(valueElement, level, container);
    walk.length += indentationLength(level) * (container ? 2 : 1) + name.size() + 3;  // at least <name/>
  }
}

void ParseStorage(const Variant& storage, pugi::xml_node element, bool plist) {
  ExportWalk walk;
  ParseStorage(storage, element, walk, 1, plist);
}

void IndentNode(pugi::xml_node node, std::int32_t level, bool closing) {
  std::string indentation(kEndOfLine);
  indentation.append(static_cast<std::size_t>(std::max(level, 0)), '\t');
  node.parent().insert_child_before(pugi::node_pcdata, node).set_value(indentation.c_str());
  if (closing) node.append_child(pugi::node_pcdata).set_value(indentation.c_str());
}

// ---- Storage ----

std::int32_t StorageCount(const Variant& storage) {
  if (auto dictionary = storage.objectValue<Dictionary>()) return dictionary->count();
  if (auto collection = storage.objectValue<Collection>()) return collection->count();
  return 0;
}

Variant StorageKey(const Variant& storage, std::int32_t position) {
  if (auto dictionary = storage.objectValue<Dictionary>()) return dictionary->key(position);
  return Variant();
}

Variant StorageValue(const Variant& storage, std::int32_t position) {
  if (auto dictionary = storage.objectValue<Dictionary>()) {
    return dictionary->value(dictionary->key(position));
  }
  if (auto collection = storage.objectValue<Collection>()) return collection->item(position + 1);
  return Variant();
}

Variant StorageByKey(const Variant& storage, const Variant& key) {
  auto dictionary = storage.objectValue<Dictionary>();
  return dictionary && dictionary->hasKey(key) ? dictionary->value(key) : Variant();
}

void StoreValue(const Variant& key, const Variant& value, const Variant& storage) {
  if (auto dictionary = storage.objectValue<Dictionary>()) {
    if (!key.isNil()) dictionary->setValue(key, value);
  } else if (auto collection = storage.objectValue<Collection>()) {
    collection->add(value);
  }
}

// ---- Reader ----

bool LoadXML(const std::shared_ptr<Dictionary>& target, std::string_view text) {
  return text.size() <= kMaxDocumentSize && XmlDictionaryReader::Read(text, target);
}

bool LoadXML(const std::shared_ptr<Dictionary>& target, const FolderItem& file) {
  std::optional<std::string> text = file.readAll(kMaxDocumentSize);
  return text && LoadXML(target, *text);
}

bool LoadableXML(std::string_view text) {
  return text.size() <= kMaxDocumentSize && XmlDictionaryReader::Accepts(text);
}

}  // namespace XMLDictionary
