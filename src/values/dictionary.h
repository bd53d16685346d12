#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "values/object.h"
#include "values/variant.h"

namespace values {

// Keys to values, keys being variants. Entries keep their insertion order: position i
// (from 0) is the i-th key added, and replacing a value keeps its key's position.
class Dictionary : public Object {
 public:
  std::int32_t count() const { return static_cast<std::int32_t>(entries_.size()); }
  bool hasKey(const Variant& key) const { return index_.count(key) > 0; }

  // The key at a position from 0; nil outside 0 .. count() - 1.
  Variant key(std::int32_t position) const;
  // The value under the key; nil when the key is absent.
  Variant value(const Variant& key) const;
  void setValue(const Variant& key, Variant value);

 private:
  std::vector<std::pair<Variant, Variant>> entries_;
  std::unordered_map<Variant, std::size_t, VariantHash> index_;
};

}  // namespace values
