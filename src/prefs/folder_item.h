#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "values/object.h"

// A file or folder by its absolute path, whether or not it exists yet. The path is also
// its persistent reference: the bytes that getSaveInfo gives and fromSaveInfo resolves.
//
// Reading and writing a file follow a symbolic link standing at its name only when the
// link's owner is the process's user or the owner of the file it names (for a link to
// nothing yet: the process's user), as Linux's protected symlinks do in shared folders: a
// link planted by another user never turns a write by root into one of any file.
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

  // The whole content of a regular file; nothing when it cannot be opened or read, or
  // holds more than `maxSize` bytes (known from its size before anything is read). Never
  // blocks on a FIFO or device that stands in the file's place.
  std::optional<std::string> readAll(std::size_t maxSize) const;
  // Whether readAll may open it: a regular file that the process may read.
  bool readable() const;

  // Replaces the file's content so that it has either its old content or the whole new
  // one, whatever happens meanwhile: the text goes to a temporary file in the same folder,
  // is flushed to the disk, and the temporary file is renamed over this one. The new file
  // keeps the old one's permissions, and its owner and group where the process may set
  // them; a file made anew is given the folder's owner and group likewise. Temporary files
  // that an earlier write left behind (it was killed) are removed after a write succeeds.
  // False, with the old file untouched, when any step fails, the file is not writable, or
  // it (or what a link here names) is not a regular file: a FIFO or a device is never
  // replaced by a file.
  bool replaceContents(std::string_view text) const;

  // Gives the regular file a second name in its folder: its own name followed by
  // `suffix`, replacing what had that name. The content stays in both until one of them
  // is replaced. The path of the second name, or nothing when it could not be given.
  std::optional<std::filesystem::path> keepAs(std::string_view suffix) const;

  // Mac file type and creator codes: the program sets them after each write, but Linux
  // files have no such codes, so they are only remembered here.
  void setMacType(std::string code) { macType_ = std::move(code); }
  void setMacCreator(std::string code) { macCreator_ = std::move(code); }
  const std::string& macType() const { return macType_; }
  const std::string& macCreator() const { return macCreator_; }

 private:
  std::filesystem::path path_;
  std::string macType_;
  std::string macCreator_;
};
