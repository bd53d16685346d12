#pragma once

#include <cstdint>
#include <string>

#include "platform/date.h"

// The settings file: a dictionary in memory bound to "settings.xml" in the folder named
// appname inside the per-user configuration folder. Sets change memory only; the file
// changes on WritePrefFile. Every failure is shown in a modal message and the call returns.
namespace XMLPreferences {

void InitPrefFile(const std::string& appname);
void WritePrefFile();

void SetPrefString(const std::string& key, const std::string& value);
void SetPrefInteger(const std::string& key, std::int32_t value);
void SetPrefDate(const std::string& key, const platform::Date& value);
void SetPrefBoolean(const std::string& key, bool value);

std::string GetPrefString(const std::string& key, const std::string& defaultValue);
std::int32_t GetPrefInteger(const std::string& key, std::int32_t defaultValue);
platform::Date GetPrefDate(const std::string& key, const platform::Date& defaultValue);
bool GetPrefBoolean(const std::string& key, bool defaultValue);

// Forgets the settings in memory, as at program end; the store is then not initialised.
void Release();

}  // namespace XMLPreferences
