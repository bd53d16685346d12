#include "prefs/application_data.h"

#include <cstdlib>
#include <filesystem>

namespace {

// An environment path that the XDG rules accept: set and absolute.
const char* absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : nullptr;
}

}  // namespace

std::shared_ptr<FolderItem> ApplicationDataFolder() {
  if (const char* config = absoluteFromEnvironment("XDG_CONFIG_HOME")) {
    return std::make_shared<FolderItem>(config);
  }
  if (const char* home = absoluteFromEnvironment("HOME")) {
    return std::make_shared<FolderItem>(std::filesystem::path(home) / ".config");
  }
  return nullptr;
}
