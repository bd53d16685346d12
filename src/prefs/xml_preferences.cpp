#include "prefs/xml_preferences.h"

#include <cstdio>

#include "platform/message_box.h"
#include "platform/services.h"
#include "prefs/application_data.h"
#include "prefs/xml_dictionary.h"

namespace XMLPreferences {

namespace {

using values::Variant;

constexpr const char* kEndOfLine = "\n";
constexpr const char* kSettingsFileName = "settings.xml";

std::shared_ptr<values::Dictionary> gPrefs;
std::shared_ptr<FolderItem> gPrefFile;

// What InitPrefFile found in the file's place; it decides what a write may do there, so
// that settings that could not be read are never lost to the write.
enum class Found {
  Replaceable,  // no file, or one that was read
  Refused,      // a file that was read but refused: kept aside before it is replaced
  Unreadable,   // a file that could not be read at all: never written over
};
Found gFound = Found::Replaceable;
constexpr const char* kRefusedSuffix = ".refused";

void showMessage(const std::string& heading, const std::string& detail) {
  if (platform::MessageBox* box = platform::services().messageBox) {
    box->MsgBox(heading + kEndOfLine + kEndOfLine + detail);
  }
}

// Sets the value when the key may take its kind; the type check shows its own message.
void setPref(const std::string& key, const Variant& value) {
  if (NotInitialized()) return;
  if (RightType(key, value)) gPrefs->setValue(Variant(key), value);
}

// The stored value when there is one of the default's kind, else nothing.
std::optional<Variant> storedPref(const std::string& key, const Variant& defaultValue) {
  if (NotInitialized()) return std::nullopt;
  if (!gPrefs->hasKey(Variant(key))) return std::nullopt;
  if (!RightType(key, defaultValue)) return std::nullopt;
  return gPrefs->value(Variant(key));
}

}  // namespace

void InitPrefFile(const std::string& appname) {
  std::shared_ptr<FolderItem> file;
  if (auto applicationData = ApplicationDataFolder()) {
    if (auto folder = applicationData->child(appname)) {
      // A folder that cannot be made shows up as a failed write, not here.
      if (!folder->exists()) folder->createAsFolder();
      file = folder->child(kSettingsFileName);
    }
  }
  if (!file) {
    showMessage("Error Creating Preferences File!!!", "The FolderItem was NIL! <InitPrefFile>");
    return;
  }

  gPrefs = std::make_shared<values::Dictionary>();
  gPrefFile = file;
  gFound = Found::Replaceable;
  // A missing file is a first launch: the settings start empty and the next write makes it.
  if (gPrefFile->exists() && !XMLDictionary::LoadXML(gPrefs, *gPrefFile)) {
    gFound = gPrefFile->readable() ? Found::Refused : Found::Unreadable;
    showMessage("Error Parsing the Preference File!!",
                "The FolderItem used may not be the correct type of file!");
  }
}

namespace {

// Writes the settings unless that would lose a file that could not be read.
bool writeSettings() {
  if (gFound == Found::Unreadable) return false;
  if (gFound == Found::Refused) {
    std::optional<std::filesystem::path> kept = gPrefFile->keepAs(kRefusedSuffix);
    // A refused file that has gone meanwhile has nothing left to keep.
    if (!kept && gPrefFile->exists()) return false;
    if (kept) std::fprintf(stderr, "marivel: kept the settings file it could not read as %s\n", kept->c_str());
    gFound = Found::Replaceable;
  }
  return XMLDictionary::SaveXML(gPrefs, *gPrefFile, false);
}

}  // namespace

void WritePrefFile() {
  if (NotInitialized()) return;
  if (!writeSettings()) {
    showMessage("Error Creating Preferences File!!!",
                "You must call InitPrefFile to initialize the preferences first!");
  }
  gPrefFile->setMacType("TEXT");
  gPrefFile->setMacCreator("ttxt");
}

void SetPrefString(const std::string& key, const std::string& value) { setPref(key, Variant(value)); }
void SetPrefInteger(const std::string& key, std::int32_t value) { setPref(key, Variant(value)); }
void SetPrefDate(const std::string& key, const values::Date& value) { setPref(key, Variant(value)); }
void SetPrefBoolean(const std::string& key, bool value) { setPref(key, Variant(value)); }

std::string GetPrefString(const std::string& key, const std::string& defaultValue) {
  auto stored = storedPref(key, Variant(defaultValue));
  return stored ? stored->textValue() : defaultValue;
}

std::int32_t GetPrefInteger(const std::string& key, std::int32_t defaultValue) {
  auto stored = storedPref(key, Variant(defaultValue));
  return stored ? stored->integerValue() : defaultValue;
}

std::optional<values::Date> GetPrefDate(const std::string& key,
                                          const std::optional<values::Date>& defaultValue) {
  auto stored = storedPref(key, defaultValue ? Variant(*defaultValue) : Variant());
  if (!stored) return defaultValue;
  if (const values::Date* date = stored->dateValue()) return *date;
  return std::nullopt;
}

bool GetPrefBoolean(const std::string& key, bool defaultValue) {
  auto stored = storedPref(key, Variant(defaultValue));
  return stored ? stored->booleanValue() : defaultValue;
}

bool NotInitialized() {
  if (gPrefs && gPrefFile) return false;
  ErrorInitMsg();
  return true;
}

void ErrorInitMsg() {
  showMessage("Error Creating Preferences File!!!",
              "You must call InitPrefFile() to initialize the preferences first!");
}

bool RightType(const std::string& key, const Variant& value) {
  Variant stored = gPrefs ? gPrefs->value(Variant(key)) : Variant();
  if (gPrefs && gPrefs->hasKey(Variant(key)) && stored.kind() != value.kind()) {
    showMessage("Preferences Error!",
                "This Key does not match the assigned Type!" + std::string(kEndOfLine) + "Key: " + key);
    return false;
  }
  return true;
}

std::shared_ptr<values::Dictionary> prefs() { return gPrefs; }
std::shared_ptr<FolderItem> prefFile() { return gPrefFile; }

void Release() {
  gPrefs.reset();
  gPrefFile.reset();
  gFound = Found::Replaceable;
}

}  // namespace XMLPreferences
