/*
 * Turns a variant into display text, and gives it the equality and hash that the dictionary's key
 * index relies on. Both switch on the held kind, and the hash also mixes in the kind.
 */
#include "values/variant.h"

#include <charconv>
#include <cstdio>
#include <functional>

namespace values {

std::string Variant::toText() const {
  switch (kind()) {
    case Kind::Integer:
      return std::to_string(std::get<std::int32_t>(value_));
    case Kind::Double: {
      char text[64];
      // With no format given, to_chars writes the shortest text that reads back as the same
      // double, so 0.1 gives "0.1".
      auto result = std::to_chars(text, text + sizeof text, std::get<double>(value_));
      return std::string(text, result.ptr);
    }
    case Kind::Date:
      return std::get<Date>(value_).SQLDateTime();
    case Kind::Text:
      return std::get<std::string>(value_);
    case Kind::Boolean:
      return std::get<bool>(value_) ? "True" : "False";
    case Kind::Color: {
      char text[16];
      // Pads to at least six digits, so rgb 0xFF gives "&h0000FF".
      std::snprintf(text, sizeof text, "&h%06X", std::get<Color>(value_).rgb);
      return text;
    }
    case Kind::Nil:
    case Kind::Object:
      break;
  }
  return std::string();
}

// Compares the kind first and the payload after; objects compare as shared_ptr, by address.
bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

std::size_t Variant::hash() const {
  std::size_t held = 0;
  switch (kind()) {
    case Kind::Nil:
      break;
    case Kind::Integer:
      held = std::hash<std::int32_t>{}(std::get<std::int32_t>(value_));
      break;
    case Kind::Double: {
      // 0.0 and -0.0 are equal and must hash alike.
      double value = std::get<double>(value_);
      held = std::hash<double>{}(value == 0.0 ? 0.0 : value);
      break;
    }
    case Kind::Date:
      held = std::hash<std::string>{}(std::get<Date>(value_).SQLDateTime());
      break;
    case Kind::Text:
      held = std::hash<std::string>{}(std::get<std::string>(value_));
      break;
    case Kind::Boolean:
      held = std::hash<bool>{}(std::get<bool>(value_));
      break;
    case Kind::Color:
      held = std::hash<std::uint32_t>{}(std::get<Color>(value_).rgb);
      break;
    case Kind::Object:
      held = std::hash<Object*>{}(std::get<std::shared_ptr<Object>>(value_).get());
      break;
  }
  // Even where two payload hashes match, an Integer (index 1) and a Boolean (index 5) still end up
  // 4 apart.
  return held * 31 + value_.index();
}

}  // namespace values
