#pragma once

#include <string>

#include "values/object.h"

namespace values {

// A block of bytes, held as a byte string.
class MemoryBlock : public Object {
 public:
  explicit MemoryBlock(std::string bytes) : bytes_(std::move(bytes)) {}
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace values
