#pragma once

#include <memory>

#include "prefs/folder_item.h"

// The per-user application-data folder: $XDG_CONFIG_HOME when it is an absolute path,
// else $HOME/.config. Null when neither can be had. The folder may not exist yet.
std::shared_ptr<FolderItem> ApplicationDataFolder();
