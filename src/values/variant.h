#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "values/color.h"
#include "values/date.h"
#include "values/object.h"

namespace values {

// One value of the settings store: nil, a 32-bit integer, a double, a date, a UTF-8 text,
// a Boolean, a colour, or a shared object. Two variants are equal when they are of the
// same kind and hold the same value; objects are equal only when they are the same object.
class Variant {
 public:
  enum class Kind { Nil, Integer, Double, Date, Text, Boolean, Color, Object };

  Variant() = default;
  Variant(std::int32_t value) : value_(value) {}
  Variant(double value) : value_(value) {}
  Variant(const Date& value) : value_(value) {}
  Variant(std::string value) : value_(std::move(value)) {}
  Variant(const char* value) : value_(std::string(value)) {}
  Variant(bool value) : value_(value) {}
  Variant(Color value) : value_(value) {}
  template <class T>
    requires std::is_base_of_v<Object, T>
  Variant(std::shared_ptr<T> object) {
    if (object) value_ = std::shared_ptr<Object>(std::move(object));
  }

  // The kind of the value: what the settings store compares when it checks that a key
  // keeps its kind. Every object is of the kind Object, whatever its class.
  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool isNil() const { return kind() == Kind::Nil; }

  // The held value when the variant is of that kind, else the kind's zero value.
  std::int32_t integerValue() const { return valueOr<std::int32_t>(0); }
  double doubleValue() const { return valueOr<double>(0.0); }
  bool booleanValue() const { return valueOr<bool>(false); }
  Color colorValue() const { return valueOr<Color>(Color{}); }
  std::string textValue() const { return valueOr<std::string>(std::string()); }
  const Date* dateValue() const { return std::get_if<Date>(&value_); }

  // The held object when it is of class T (or derives from it), else null.
  template <class T = Object>
  std::shared_ptr<T> objectValue() const {
    const auto* object = std::get_if<std::shared_ptr<Object>>(&value_);
    return object ? std::dynamic_pointer_cast<T>(*object) : nullptr;
  }

  // The value as text: a text unchanged, numbers in decimal, a date as Date::SQLDateTime,
  // a Boolean "True" or "False", a colour "&h" and six hexadecimal digits; nil and
  // objects give the empty text.
  std::string toText() const;

  friend bool operator==(const Variant& a, const Variant& b);
  std::size_t hash() const;

 private:
  template <class T>
  T valueOr(T fallback) const {
    const T* held = std::get_if<T>(&value_);
    return held ? *held : fallback;
  }

  std::variant<std::monostate, std::int32_t, double, Date, std::string, bool, Color,
               std::shared_ptr<Object>>
      value_;
};

struct VariantHash {
  std::size_t operator()(const Variant& value) const { return value.hash(); }
};

}  // namespace values
