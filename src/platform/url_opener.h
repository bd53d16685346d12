#pragma once

#include <string>

namespace platform {

// Hands a web or mailto: address to the desktop. Nothing is returned or awaited.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void ShowURL(const std::string& url) = 0;
};

}  // namespace platform
