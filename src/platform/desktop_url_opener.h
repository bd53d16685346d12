#pragma once

#include "platform/url_opener.h"

namespace platform {

// Hands the address to the desktop's browser or mail program. Where none can be started,
// it says so in one line on stderr.
class DesktopUrlOpener : public UrlOpener {
 public:
  void ShowURL(const std::string& url) override;
};

}  // namespace platform
