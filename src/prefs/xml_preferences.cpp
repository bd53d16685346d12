#include "prefs/xml_preferences.h"

#include <chrono>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "platform/message_box.h"
#include "platform/services.h"
#include "prefs/application_data.h"
#include "prefs/xml_dictionary.h"

namespace XMLPreferences {

namespace {

using values::Variant;

constexpr const char* kEndOfLine = "\n";
constexpr const char* kSettingsFileName = "settings.xml";
constexpr const char* kRefusedSuffix = ".refused";
// How long a write waits for another run's write to end: far longer than a write takes on a
// disk that answers, and short enough that a run stopped midway holds up no other for long.
// A write that waited this long fails: going on would lose what the other run writes.
constexpr std::chrono::seconds kWritePatience{2};

std::shared_ptr<values::Dictionary> gPrefs;
std::shared_ptr<FolderItem> gPrefFile;
std::shared_ptr<FolderItem> gPrefFolder;

// The keys that this run set since its last write: what a write puts on top of the file.
std::unordered_set<std::string> gChanged;
bool gSaidKeepingFailed = false;
// Where messages wait while a write holds the file.
std::vector<std::string>* gHeldMessages = nullptr;

void showText(const std::string& text) {
  if (gHeldMessages) {
    gHeldMessages->push_back(text);
  } else if (platform::MessageBox* box = platform::services().messageBox) {
    box->MsgBox(text);
  }
}

void showMessage(const std::string& heading, const std::string& detail) {
  showText(heading + kEndOfLine + kEndOfLine + detail);
}

// Sets the value when the key may take its kind; the type check shows its own message.
void setPref(const std::string& key, const Variant& value) {
  if (NotInitialized()) return;
  if (RightType(key, value)) {
    gPrefs->setValue(Variant(key), value);
    gChanged.insert(key);
  }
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
  std::shared_ptr<FolderItem> folder;
  std::shared_ptr<FolderItem> file;
  if (auto applicationData = ApplicationDataFolder()) {
    if ((folder = applicationData->child(appname))) {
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
  gPrefFolder = folder;
  gChanged.clear();
  gSaidKeepingFailed = false;
  const FolderItem::Reading reading = gPrefFile->read(XMLDictionary::kMaxDocumentSize);
  // A missing file is a first launch: the settings start empty and the next write makes it.
  // What a write does with a file that is not read here, it decides by what it finds then.
  if (reading.found == FolderItem::Found::Nothing) return;
  if (reading.text && XMLDictionary::LoadXML(gPrefs, *reading.text)) return;
  showMessage("Error Parsing the Preference File!!",
              "The FolderItem used may not be the correct type of file!");
}

namespace {

// What a write found at the file's name before it wrote: it decides what the write may do
// there, so that settings that could not be read are never lost to it.
struct OnDisk {
  enum class Kind {
    Replaceable,  // nothing, or settings it read
    Refused,      // a file it read but refused: kept aside before it is replaced
    Unreadable,   // a file it could not read at all: never written over
    Locked,       // nothing read: another run held the file too long, and may write it yet
  };
  Kind kind = Kind::Replaceable;
  FolderItem::Version refused;
};

// Takes the settings as the file holds them now, with what this run set on top. A file that
// is not read now leaves the settings in memory as they are.
OnDisk takeFromFile() {
  const FolderItem::Reading reading = gPrefFile->read(XMLDictionary::kMaxDocumentSize);
  if (reading.found == FolderItem::Found::Nothing) return {};
  if (reading.found == FolderItem::Found::Unreadable) return {OnDisk::Kind::Unreadable};
  auto stored = std::make_shared<values::Dictionary>();
  if (!reading.text || !XMLDictionary::LoadXML(stored, *reading.text)) {
    return {OnDisk::Kind::Refused, reading.version};
  }
  for (std::int32_t i = 0; i < gPrefs->count(); ++i) {
    const Variant key = gPrefs->key(i);
    if (gChanged.count(key.textValue())) stored->setValue(key, gPrefs->value(key));
  }
  gPrefs = stored;
  return {};
}

// Keeps the refused file aside under a second name, and says so on the terminal. Where it
// still stands at the settings file's name but could not be kept, writing would lose it:
// every write fails on that until it can be kept, so the terminal is told why once.
FolderItem::Keeping::Outcome keepRefusedFile(const FolderItem::Version& refused) {
  const FolderItem::Keeping keeping = gPrefFile->keepAs(kRefusedSuffix, refused);
  if (keeping.outcome == FolderItem::Keeping::Outcome::Kept) {
    std::fprintf(stderr, "marivel: kept the settings file it could not read as %s\n", keeping.path.c_str());
  }
  if (keeping.outcome == FolderItem::Keeping::Outcome::Failed && !gSaidKeepingFailed) {
    std::fprintf(stderr,
                 "marivel: cannot keep the settings file it could not read as %s (%s), so no settings are "
                 "saved\n",
                 keeping.path.c_str(), keeping.error.message().c_str());
    gSaidKeepingFailed = true;
  }
  return keeping.outcome;
}

bool writeSettings(OnDisk onDisk) {
  // A program that writes the file without the lock (an editor) may put its own in the
  // refused file's place while it is being kept: what stands there then is read anew.
  for (int attempt = 0; attempt < 3 && onDisk.kind == OnDisk::Kind::Refused; ++attempt) {
    switch (keepRefusedFile(onDisk.refused)) {
      case FolderItem::Keeping::Outcome::Kept:
        onDisk = {};
        break;
      case FolderItem::Keeping::Outcome::Gone:
        onDisk = takeFromFile();
        break;
      case FolderItem::Keeping::Outcome::Failed:
        return false;
    }
  }
  // Unreadable or locked, the file is never written over.
  return onDisk.kind == OnDisk::Kind::Replaceable && XMLDictionary::SaveXML(gPrefs, *gPrefFile, false);
}

void writePrefFile(const OnDisk& onDisk) {
  if (NotInitialized()) return;
  if (writeSettings(onDisk)) {
    gChanged.clear();
  } else {
    showMessage("Error Creating Preferences File!!!",
                "You must call InitPrefFile to initialize the preferences first!");
  }
  gPrefFile->setMacType("TEXT");
  gPrefFile->setMacCreator("ttxt");
}

}  // namespace

void WritePrefFile() { UpdatePrefFile(nullptr); }

void UpdatePrefFile(const std::function<void()>& change) {
  std::vector<std::string> held;
  {
    // No message box may keep the file from the other runs: a modal box waits for the user.
    gHeldMessages = &held;
    std::optional<FolderLock> lock;
    OnDisk onDisk;
    if (gPrefs && gPrefFile) {
      lock.emplace(gPrefFolder->lock(kWritePatience));
      onDisk = lock->heldElsewhere() ? OnDisk{OnDisk::Kind::Locked} : takeFromFile();
    }
    if (change) change();
    writePrefFile(onDisk);
    gHeldMessages = nullptr;
  }
  for (const std::string& text : held) showText(text);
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
  gPrefFolder.reset();
  gChanged.clear();
}

}  // namespace XMLPreferences
