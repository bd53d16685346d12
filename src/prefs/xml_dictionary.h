#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include <pugixml.hpp>

#include "prefs/folder_item.h"
#include "values/dictionary.h"
#include "values/variant.h"

// A dictionary of typed values as an XML document, in the property-list dialect (root
// "plist", version 1.0, the entries in one "dict") or the xmldict dialect (root "xmldict",
// version 1.1, the entries directly in the root; it can also hold nil, colours and file
// references). The dialect flag `plist` is true for the property-list dialect.
//
// The writer's and the reader's operations take the dictionary they write or fill as their
// first argument; the storage operations take the dictionary or collection they walk or fill
// too, StoreValue as its last.
namespace XMLDictionary {

using values::Dictionary;
using values::Variant;

// ---- Writer ----

// The document, with its whitespace already in place: it serialises raw as it is.
std::unique_ptr<pugi::xml_document> ExportXML(const std::shared_ptr<Dictionary>& dictionary,
                                              bool plist);
// The document's text, its DOCTYPE line second. It may be more than LoadXML reads: see
// SaveXML.
std::string ExportXMLString(const std::shared_ptr<Dictionary>& dictionary, bool plist);
// Replaces the file with the document's text, atomically. What it writes, LoadXML reads back
// to the same values, but for those the dialect cannot hold (the property list has no nil,
// colour or file): read back, they write the very same text. False when the file could not
// be written, or when LoadXML would not read the text back (values nested deeper than the
// reader reads, or a text larger than its cap once escaped and indented): the old file is
// then as it was, with nothing left beside it. The fuzz target checks this rule.
bool SaveXML(const std::shared_ptr<Dictionary>& dictionary, FolderItem& file, bool plist);

// What the levels of one export share. `visited` holds every container entered so far: a
// container met again is left empty, so shared and self-containing containers end.
// `length` is a lower bound of the length of the text so far; an export that may not be
// longer than `limit` leaves off once it is sure to be.
struct ExportWalk {
  std::unordered_set<Variant, values::VariantHash> visited;
  std::size_t length = 0;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  bool tooLong() const { return length > limit; }
};

// Writes the entries of a dictionary or the items of a collection into `element` at
// `level` TABs.
void ParseStorage(const Variant& storage, pugi::xml_node element, ExportWalk& walk, std::int32_t level,
                  bool plist);
void ParseStorage(const Variant& storage, pugi::xml_node element, bool plist);

// Puts a line end and `level` TABs before `node`, and with `closing` also as its last child.
void IndentNode(pugi::xml_node node, std::int32_t level, bool closing);

// ---- Storage: a variant holding a Dictionary or a Collection, walked by position ----

std::int32_t StorageCount(const Variant& storage);
// The dictionary's key at position (from 0); nil for a collection or any other value.
Variant StorageKey(const Variant& storage, std::int32_t position);
// The dictionary's value at position (from 0), or the collection's item position + 1.
Variant StorageValue(const Variant& storage, std::int32_t position);
// The dictionary's value under the key; nil when absent and for every collection.
Variant StorageByKey(const Variant& storage, const Variant& key);
// Into a dictionary under a key that is not nil; appended to a collection, key unused.
void StoreValue(const Variant& key, const Variant& value, const Variant& storage);

// ---- Reader ----
// Each form adds the document's entries to `target`, replacing entries under the same key
// and merging nested dictionaries into the ones already there; lists are replaced. False,
// with `target` unchanged, when the document is refused: larger than kMaxDocumentSize, not
// well-formed XML, declaring or referring to an entity, nested deeper than kMaxDepth levels,
// the wrong root form, or a version above the dialect's. The levels are counted from the
// element that holds the top-level entries, so that the property-list dialect's "plist"
// around its "dict" adds none. What is read may still make a text too long to read back
// (indentation grows with the square of the depth): SaveXML then refuses it.

constexpr int kMaxDepth = 1000;
// A settings file holds a few hundred bytes; the cap keeps reading and writing any file
// within a second and a few dozen megabytes.
constexpr std::size_t kMaxDocumentSize = 1024 * 1024;

bool LoadXML(const std::shared_ptr<Dictionary>& target, std::string_view text);
bool LoadXML(const std::shared_ptr<Dictionary>& target, const FolderItem& file);
// Whether LoadXML would read the text.
bool LoadableXML(std::string_view text);

}  // namespace XMLDictionary
