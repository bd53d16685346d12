#pragma once

#include <string>

namespace platform {

// A modal message with one text and an OK button; returns when the user has closed it.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual void MsgBox(const std::string& text) = 0;
};

}  // namespace platform
