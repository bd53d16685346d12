#pragma once

namespace values {

// The base of every value that a Variant holds by reference. Objects are shared
// (std::shared_ptr) and compare by identity, never by content.
class Object {
 public:
  virtual ~Object() = default;
};

}  // namespace values
