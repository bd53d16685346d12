/*
 * Gives an item by 1-based position, or an empty Variant outside 1..count().
 */
#include "values/collection.h"

namespace values {

Variant Collection::item(std::int32_t position) const {
  if (position < 1 || position > count()) return Variant();
  return items_[static_cast<std::size_t>(position - 1)];
}

}  // namespace values
