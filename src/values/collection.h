#pragma once

#include <cstdint>
#include <vector>

#include "values/object.h"
#include "values/variant.h"

namespace values {

// An ordered list of values, items counted from 1.
class Collection : public Object {
 public:
  std::int32_t count() const { return static_cast<std::int32_t>(items_.size()); }
  // Item 1 .. count(); nil outside that range.
  Variant item(std::int32_t position) const;
  void add(Variant value) { items_.push_back(std::move(value)); }

 private:
  std::vector<Variant> items_;
};

}  // namespace values
