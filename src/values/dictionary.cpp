/*
 * Keeps entries in a vector in insertion order and a hash map from each key to its vector
 * position, so key lookups hash once and positional reads index directly.
 */
#include "values/dictionary.h"

namespace values {

Variant Dictionary::key(std::int32_t position) const {
  if (position < 0 || position >= count()) return Variant();
  return entries_[static_cast<std::size_t>(position)].first;
}

Variant Dictionary::value(const Variant& key) const {
  auto found = index_.find(key);
  return found == index_.end() ? Variant() : entries_[found->second].second;
}

void Dictionary::setValue(const Variant& key, Variant value) {
  // try_emplace claims the next vector position only for a new key; an existing key keeps its
  // entry and position.
  auto [found, added] = index_.try_emplace(key, entries_.size());
  if (added) {
    entries_.emplace_back(key, std::move(value));
  } else {
    entries_[found->second].second = std::move(value);
  }
}

}  // namespace values
