/*
 * Turns any Variant into one line of text, so that a test can compare a whole read with one
 * string. Scalars are formatted directly. Objects are tried as Dictionary, Collection, MemoryBlock
 * and FolderItem in turn, and containers recurse into their items. Any other object shows as
 * "obj".
 */
#pragma once

#include <cstdio>
#include <string>

#include "prefs/folder_item.h"
#include "values/base64.h"
#include "values/collection.h"
#include "values/dictionary.h"
#include "values/memory_block.h"
#include "values/variant.h"

// A compact, kind-tagged text of a value, so that a whole dictionary can be compared in
// one expectation: i:5 r:2.5 s:"x" true false nil #FF8000 d:2024-01-02 03:04:05
// data:<base64> file:<path> {key=value, ...} [item, ...] obj.
inline std::string valueText(const values::Variant& value) {
  using Kind = values::Variant::Kind;
  switch (value.kind()) {
    case Kind::Nil:
      return "nil";
    case Kind::Integer:
      return "i:" + value.toText();
    case Kind::Double: {
      char text[64];
      // %.17g prints enough digits to tell any two doubles apart, so 0.1 shows as
      // 0.10000000000000001 and a bit lost in a round trip shows up in the text.
      std::snprintf(text, sizeof text, "r:%.17g", value.doubleValue());
      return text;
    }
    case Kind::Date:
      return "d:" + value.toText();
    case Kind::Text:
      return "s:\"" + value.textValue() + "\"";
    case Kind::Boolean:
      return value.booleanValue() ? "true" : "false";
    case Kind::Color: {
      char text[16];
      // The colour is always six hex digits, padded with zeros: rgb 0xF gives #00000F.
      std::snprintf(text, sizeof text, "#%06X", value.colorValue().rgb);
      return text;
    }
    case Kind::Object:
      break;
  }
  if (auto dictionary = value.objectValue<values::Dictionary>()) {
    std::string text = "{";
    // Keys are taken by index from 0, in the dictionary's own order, whereas Collection items
    // below are numbered from 1.
    for (int i = 0; i < dictionary->count(); ++i) {
      if (i > 0) text += ", ";
      text += dictionary->key(i).toText() + "=" + valueText(dictionary->value(dictionary->key(i)));
    }
    return text + "}";
  }
  if (auto collection = value.objectValue<values::Collection>()) {
    std::string text = "[";
    for (int i = 1; i <= collection->count(); ++i) {
      if (i > 1) text += ", ";
      text += valueText(collection->item(i));
    }
    return text + "]";
  }
  if (auto block = value.objectValue<values::MemoryBlock>()) {
    return "data:" + values::EncodeBase64(block->bytes(), 0);
  }
  if (auto file = value.objectValue<FolderItem>()) return "file:" + file->getSaveInfo();
  return "obj";
}
