#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "prefs/folder_item.h"
#include "values/date.h"
#include "values/dictionary.h"
#include "values/variant.h"

// The settings file: a dictionary in memory bound to "settings.xml" in the folder named
// appname inside the per-user configuration folder. Sets change memory only; the file
// changes on WritePrefFile. Every failure is shown in a modal message and the call returns.
// Several runs of the program may share the file. A write takes the settings as the file
// holds them then, puts on top only what this run set since its last write, and writes
// them while no other run writes: what another run wrote meanwhile is not lost. A file at
// the name that it reads but refuses is kept as "settings.xml.refused" before it is
// replaced (one line on stderr says so); one that it cannot read at all is never written
// over.
namespace XMLPreferences {

void InitPrefFile(const std::string& appname);
void WritePrefFile();
// A write that runs `change` first, on the settings as the write takes them: a change made
// from what is stored (a count, say) counts every other run's changes too. The messages
// that the change or the write shows come once the file is free for the other runs again.
void UpdatePrefFile(const std::function<void()>& change);

void SetPrefString(const std::string& key, const std::string& value);
void SetPrefInteger(const std::string& key, std::int32_t value);
void SetPrefDate(const std::string& key, const values::Date& value);
void SetPrefBoolean(const std::string& key, bool value);

std::string GetPrefString(const std::string& key, const std::string& defaultValue);
std::int32_t GetPrefInteger(const std::string& key, std::int32_t defaultValue);
// A date default may be nil (nothing); a nil default matches only a stored nil.
std::optional<values::Date> GetPrefDate(const std::string& key,
                                          const std::optional<values::Date>& defaultValue);
bool GetPrefBoolean(const std::string& key, bool defaultValue);

// True, after showing the not-initialised message, while the store is not initialised.
bool NotInitialized();
void ErrorInitMsg();
// False, after showing the type message, when the key holds a value of another kind.
bool RightType(const std::string& key, const values::Variant& value);

// The settings in memory and their file; both null until InitPrefFile has a file.
std::shared_ptr<values::Dictionary> prefs();
std::shared_ptr<FolderItem> prefFile();

// Forgets the settings in memory, as at program end; the store is then not initialised.
void Release();

}  // namespace XMLPreferences
