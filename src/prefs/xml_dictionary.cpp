#include "prefs/xml_dictionary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/base64.h"
#include "platform/collection.h"
#include "platform/memory_block.h"

namespace XMLDictionary {

namespace {

using platform::Collection;
using platform::FolderItem;
using platform::MemoryBlock;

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
  StringWriter(std::string& out, bool escapeCarriageReturn)
      : out_(out), escapeCarriageReturn_(escapeCarriageReturn) {}
  void write(const void* data, size_t size) override {
    std::string_view text(static_cast<const char*>(data), size);
    if (!escapeCarriageReturn_) {
      out_.append(text);
      return;
    }
    for (char c : text) {
      if (c == '\r') {
        out_ += "&#13;";
      } else {
        out_ += c;
      }
    }
  }

 private:
  std::string& out_;
  bool escapeCarriageReturn_;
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

std::string colorText(platform::Color color) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", color.rgb & 0xFFFFFF);
  return text;
}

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
platform::Color colorFromText(std::string_view text) {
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
  return platform::Color{rgb};
}

void appendText(pugi::xml_node element, const std::string& text) {
  element.append_child(pugi::node_pcdata).set_value(text.c_str());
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

// Base64 lines, each its own text node indented like the element.
void appendBase64Lines(pugi::xml_node element, const std::string& bytes, std::int32_t level) {
  std::string encoded = platform::EncodeBase64(bytes, kBase64LineWidth);
  if (encoded.empty()) return;  // an empty block holds no line at all
  std::size_t start = 0;
  for (;;) {
    std::size_t end = encoded.find("\r\n", start);
    pugi::xml_node line = element.append_child(pugi::node_pcdata);
    line.set_value(encoded.substr(start, end - start).c_str());
    IndentNode(line, level, false);
    if (end == std::string::npos) break;
    start = end + 2;
  }
}

// Whether any element stands more than `limit` levels deep, found without recursion.
bool nestedDeeperThan(const pugi::xml_document& document, int limit) {
  struct DepthWalker : pugi::xml_tree_walker {
    int limit = 0;
    bool tooDeep = false;
    bool for_each(pugi::xml_node& node) override {
      // depth() counts from 0 for the document element.
      tooDeep = node.type() == pugi::node_element && depth() >= limit;
      return !tooDeep;
    }
  } walker;
  walker.limit = limit;
  const_cast<pugi::xml_document&>(document).traverse(walker);
  return walker.tooDeep;
}

// Whether the document is one root element with nothing but white space, comments and
// processing instructions around it, as XML requires. pugixml itself accepts further
// elements and text there (a file with junk after it, or two documents one after the other).
bool singleRoot(const pugi::xml_document& document) {
  int elements = 0;
  for (pugi::xml_node node : document.children()) {
    if (node.type() == pugi::node_element) {
      ++elements;
    } else if (node.type() == pugi::node_cdata ||
               (node.type() == pugi::node_pcdata &&
                std::string_view(node.value()).find_first_not_of(" \t\r\n") != std::string::npos)) {
      return false;
    }
  }
  return elements == 1;
}

// The value that an element stands for; nothing for a name that no value has.
std::optional<Variant> readValue(pugi::xml_node child, const Variant& storage,
                                 const Variant& pendingKey) {
  const std::string_view name = child.name();
  if (name == "null") return Variant();
  if (name == "true") return Variant(true);
  if (name == "false") return Variant(false);
  if (name == "integer") return Variant(toInt32(Val(NodeContents(child))));
  if (name == "real") return Variant(Val(NodeContents(child)));
  if (name == "string") return Variant(NodeContents(child));
  if (name == "color") return Variant(colorFromText(NodeContents(child)));
  if (name == "date") {
    auto date = platform::Date::Parse(NodeContents(child));
    return date ? Variant(*date) : Variant();
  }
  if (name == "data") {
    return Variant(std::make_shared<MemoryBlock>(platform::DecodeBase64(NodeContents(child))));
  }
  if (name == "file") {
    return Variant(FolderItem::fromSaveInfo(platform::DecodeBase64(NodeContents(child))));
  }
  if (name == "dict") {
    auto dictionary = StorageByKey(storage, pendingKey).objectValue<Dictionary>();
    if (!dictionary) dictionary = std::make_shared<Dictionary>();
    ParseXML(child, Variant(dictionary));
    return Variant(dictionary);
  }
  if (name == "array") {
    auto collection = std::make_shared<Collection>();
    ParseXML(child, Variant(collection));
    return Variant(collection);
  }
  return std::nullopt;
}

}  // namespace

// ---- Writer ----

std::unique_ptr<pugi::xml_document> ExportXML(const std::shared_ptr<Dictionary>& dictionary,
                                              bool plist) {
  auto document = std::make_unique<pugi::xml_document>();
  pugi::xml_node declaration = document->append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";

  const Dialect& dialect = dialectOf(plist);
  pugi::xml_node root = document->append_child(dialect.root);
  root.append_attribute("version") = dialect.version;
  if (plist) {
    pugi::xml_node dict = root.append_child("dict");
    ParseStorage(Variant(dictionary), dict, plist);
    IndentNode(root, 0, true);
    IndentNode(dict, 0, true);
  } else {
    ParseStorage(Variant(dictionary), root, plist);
    IndentNode(root, 0, true);
  }
  document->append_child(pugi::node_pcdata).set_value(std::string(kEndOfLine).c_str());
  return document;
}

std::string ExportXMLString(const std::shared_ptr<Dictionary>& dictionary, bool plist) {
  std::string text;
  StringWriter writer(text, true);
  ExportXML(dictionary, plist)->save(writer, "", pugi::format_raw, pugi::encoding_utf8);

  const Dialect& dialect = dialectOf(plist);
  std::string doctype = std::string("<!DOCTYPE ") + dialect.root + " PUBLIC \"" + dialect.publicId +
                        "\" \"" + dialect.systemId + "\">" + std::string(kEndOfLine);
  std::size_t afterDeclaration = text.find(kEndOfLine) + kEndOfLine.size();
  text.insert(afterDeclaration, doctype);
  return text;
}

bool SaveXML(const std::shared_ptr<Dictionary>& dictionary, platform::FolderItem& file,
             bool plist) {
  if (!file.replaceContents(ExportXMLString(dictionary, plist))) return false;
  file.setMacType("");
  file.setMacCreator("");
  return true;
}

void ParseStorage(const Variant& storage, pugi::xml_node element, std::vector<Variant>& visited,
                  std::int32_t level, bool plist) {
  if (std::find(visited.begin(), visited.end(), storage) != visited.end()) return;
  visited.push_back(storage);

  const std::int32_t count = StorageCount(storage);
  for (std::int32_t i = 0; i < count; ++i) {
    Variant key = StorageKey(storage, i);
    if (!key.isNil()) {
      pugi::xml_node keyElement = element.append_child("key");
      appendText(keyElement, key.toText());
      IndentNode(keyElement, level, false);
    }

    Variant value = StorageValue(storage, i);
    const std::string_view name = valueElementName(value, plist);
    pugi::xml_node valueElement = element.append_child(name.data());
    bool container = false;
    if (name == "integer" || name == "string") {
      appendText(valueElement, value.toText());
    } else if (name == "real") {
      appendText(valueElement, realText(value.doubleValue()));
    } else if (name == "date") {
      appendText(valueElement, value.dateValue()->SQLDateTime());
    } else if (name == "color") {
      appendText(valueElement, colorText(value.colorValue()));
    } else if (name == "dict" || name == "array") {
      ParseStorage(value, valueElement, visited, level + 1, plist);
      container = true;
    } else if (name == "data") {
      appendBase64Lines(valueElement, value.objectValue<MemoryBlock>()->bytes(), level);
      container = true;
    } else if (name == "file") {
      appendBase64Lines(valueElement, value.objectValue<FolderItem>()->getSaveInfo(), level);
      container = true;
    }
    IndentNode(valueElement, level, container);
  }
}

void ParseStorage(const Variant& storage, pugi::xml_node element, bool plist) {
  std::vector<Variant> visited;
  ParseStorage(storage, element, visited, 1, plist);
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
  pugi::xml_document document;
  // Whitespace-only text is kept: a string of blanks is a value like any other. As a
  // fragment, what stands around the root is kept too, so that it can be checked.
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments |
                           pugi::parse_pi | pugi::parse_fragment;
  if (!document.load_buffer(text.data(), text.size(), options) || !singleRoot(document)) {
    return false;
  }
  return LoadXML(target, document);
}

bool LoadXML(const std::shared_ptr<Dictionary>& target, const platform::FolderItem& file) {
  std::optional<std::string> text = file.readAll();
  return text && LoadXML(target, *text);
}

bool LoadXML(const std::shared_ptr<Dictionary>& target, const pugi::xml_document& document) {
  pugi::xml_node root = document.document_element();
  if (!root) return false;
  // The reader walks nested containers recursively; a document deeper than any
  // settings file could be is refused rather than allowed to exhaust the stack.
  if (nestedDeeperThan(document, kMaxDepth)) return false;

  const double version = Val(root.attribute("version").value());
  if (std::string_view(root.name()) == kPropertyList.root) {
    pugi::xml_node dict = root.find_child([](pugi::xml_node child) {
      return child.type() == pugi::node_element;
    });
    if (!dict || std::string_view(dict.name()) != "dict") return false;
    if (version > Val(kPropertyList.version)) return false;
    ParseXML(dict, Variant(target));
    return true;
  }
  if (version > Val(kXmlDict.version)) return false;
  ParseXML(root, Variant(target));
  return true;
}

void ParseXML(pugi::xml_node element, const Variant& storage) {
  Variant pendingKey;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (pendingKey.isNil() && std::string_view(child.name()) == "key") {
      pendingKey = Variant(NodeContents(child));
      continue;
    }
    // An element of no value kind, a second key included, stores nothing but still
    // uses up the pending key.
    if (auto value = readValue(child, storage, pendingKey)) StoreValue(pendingKey, *value, storage);
    pendingKey = Variant();
  }
}

std::string NodeContents(pugi::xml_node element) {
  std::string text;
  StringWriter writer(text, false);
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata) {
      text += child.value();
    } else {
      child.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    }
  }
  return text;
}

}  // namespace XMLDictionary
