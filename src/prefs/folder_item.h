#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "prefs/folder_lock.h"
#include "values/object.h"

// A file or folder by its absolute path, whether or not it exists yet. The path is also
// its persistent reference: the bytes that getSaveInfo gives and fromSaveInfo resolves.
//
// The link rule. The item's own name, and each name that child() added on the way to it
// from the item made from a path, is a symbolic link that is followed only when the link's
// owner, and the owner of every further link it leads through, is the process's user or the
// owner of what the links end at (for a link to nothing yet: of the folder that would hold
// it). Otherwise nothing is read, made or written through it. So a link that another user
// planted at the configuration folder, at the settings folder in it or at the settings file,
// or further on the way of a link of root's, never turns a write by root into one of root's
// or a third user's files, while a user's own links into a dotfiles folder keep working.
// (Linux's protected symlinks compare a link's owner with the owner of the shared folder
// that holds it; here the folders are the user's own, so the owner of the target stands in
// its place.)
class FolderItem : public values::Object {
 public:
  explicit FolderItem(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // The item of that name inside this folder; null for a name that is not one path
  // component (empty, ".", "..", or holding "/" or a NUL).
  std::shared_ptr<FolderItem> child(std::string_view name) const;

  bool exists() const;
  // Creates the folder and any missing folders above it; true when it exists afterwards.
  // Each folder made is given the owner and group of the folder it is made in, where the
  // process may (as root in a user's folder), so that the user can use it afterwards.
  bool createAsFolder() const;

  std::string getSaveInfo() const { return path_.string(); }
  // The item that a persistent reference names; null when it names no existing item.
  static std::shared_ptr<FolderItem> fromSaveInfo(std::string_view saveInfo);

  // Which file a read found, in which state: it stays the same while the file is renamed or
  // given more names, and changes when the file is written or another stands in its place.
  struct Version {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const Version&) const = default;
  };
  // What a read found at the item's name: nothing (no file, or a link of the rule's to a
  // file not made yet), a regular file (its content when it was read whole within the
  // limit), or something it may not read (no permission, a FIFO or a device, a link that
  // the rule does not follow, anywhere on the way).
  enum class Found { Nothing, File, Unreadable };
  struct Reading {
    Found found = Found::Nothing;
    std::optional<std::string> text;
    Version version;
  };
  // Never blocks on a FIFO or device that stands in the file's place; a file larger than
  // `maxSize` (known from its size before anything is read) is found but not read.
  Reading read(std::size_t maxSize) const;
  // The whole content of a regular file; nothing when it cannot be read within `maxSize`.
  std::optional<std::string> readAll(std::size_t maxSize) const { return read(maxSize).text; }

  // Replaces the file's content so that it has either its old content or the whole new
  // one, whatever happens meanwhile: the text goes to a temporary file in the same folder,
  // is flushed to the disk, and the temporary file is renamed over this one. The new file
  // keeps the old one's permissions, and its owner and group where the process may set
  // them; a file made anew is given the folder's owner and group likewise. False, with the
  // old file untouched, when any step fails, the file is not writable, or it (or what a
  // link here names) is not a regular file: a FIFO or a device is never replaced by a file.
  //
  // After a write that succeeds, the temporary files that a killed write left in the item's
  // own folder are removed: only files of this program's name pattern for this item, owned
  // by the process's user and unchanged for longer than any write takes, so that no write
  // still under way, of this process or another, loses its file. Not where a link at the
  // item's name led: that folder is another's.
  bool replaceContents(std::string_view text) const;

  // Gives the file found by a read as `version` a second name in its folder, its own name
  // followed by `suffix`, replacing what had that name, only while it still stands at the
  // item's name: whatever another process put there since is never taken for it. The
  // content stays in both until one of them is replaced.
  struct Keeping {
    enum class Outcome { Kept, Gone, Failed };
    Outcome outcome = Outcome::Failed;
    std::filesystem::path path;  // the second name, given or not
    std::error_code error;       // why it failed
  };
  Keeping keepAs(std::string_view suffix, const Version& version) const;

  // Locks this folder against every other process that locks it so, waiting at most
  // `patience` (then the returned lock holds nothing, and says whether another holds it).
  FolderLock lock(std::chrono::milliseconds patience) const;

  // Mac file type and creator codes: the program sets them after each write, but Linux
  // files have no such codes, so they are only remembered here.
  void setMacType(std::string code) { macType_ = std::move(code); }
  void setMacCreator(std::string code) { macCreator_ = std::move(code); }
  const std::string& macType() const { return macType_; }
  const std::string& macCreator() const { return macCreator_; }

 private:
  FolderItem(std::filesystem::path path, std::size_t guarded);

  std::filesystem::path path_;
  // How many of the path's last names the link rule guards: its own, and those child()
  // added on the way here.
  std::size_t guarded_ = 1;
  std::string macType_;
  std::string macCreator_;
};
