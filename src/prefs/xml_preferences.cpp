#include "prefs/xml_preferences.h"

#include "platform/application_data.h"
#include "platform/message_box.h"
#include "platform/services.h"
#include "prefs/xml_dictionary.h"

namespace XMLPreferences {

namespace {

using platform::Variant;

constexpr const char* kEndOfLine = "\n";
constexpr const char* kSettingsFileName = "settings.xml";

std::shared_ptr<platform::Dictionary> gPrefs;
std::shared_ptr<platform::FolderItem> gPrefFile;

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
  std::shared_ptr<platform::FolderItem> file;
  if (auto applicationData = platform::ApplicationDataFolder()) {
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

  gPrefs = std::make_shared<platform::Dictionary>();
  gPrefFile = file;
  // A missing file is a first launch: the settings start empty and the next write makes it.
  if (gPrefFile->exists() && !XMLDictionary::LoadXML(gPrefs, *gPrefFile)) {
    showMessage("Error Parsing the Preference File!!",
                "The FolderItem used may not be the correct type of file!");
  }
}

void WritePrefFile() {
  if (NotInitialized()) return;
  if (!XMLDictionary::SaveXML(gPrefs, *gPrefFile, false)) {
    showMessage("Error Creating Preferences File!!!",
                "You must call InitPrefFile to initialize the preferences first!");
  }
  gPrefFile->setMacType("TEXT");
  gPrefFile->setMacCreator("ttxt");
}

void SetPrefString(const std::string& key, const std::string& value) { setPref(key, Variant(value)); }
void SetPrefInteger(const std::string& key, std::int32_t value) { setPref(key, Variant(value)); }
void SetPrefDate(const std::string& key, const platform::Date& value) { setPref(key, Variant(value)); }
void SetPrefBoolean(const std::string& key, bool value) { setPref(key, Variant(value)); }

std::string GetPrefString(const std::string& key, const std::string& defaultValue) {
  auto stored = storedPref(key, Variant(defaultValue));
  return stored ? stored->textValue() : defaultValue;
}

std::int32_t GetPrefInteger(const std::string& key, std::int32_t defaultValue) {
  auto stored = storedPref(key, Variant(defaultValue));
  return stored ? stored->integerValue() : defaultValue;
}

std::optional<platform::Date> GetPrefDate(const std::string& key,
                                          const std::optional<platform::Date>& defaultValue) {
  auto stored = storedPref(key, defaultValue ? Variant(*defaultValue) : Variant());
  if (!stored) return defaultValue;
  if (const platform::Date* date = stored->dateValue()) return *date;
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

std::shared_ptr<platform::Dictionary> prefs() { return gPrefs; }
std::shared_ptr<platform::FolderItem> prefFile() { return gPrefFile; }

void Release() {
  gPrefs.reset();
  gPrefFile.reset();
}

}  // namespace XMLPreferences
