#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/object.h"

namespace platform {

// A file or folder by its absolute path, whether or not it exists yet. The path is also
// its persistent reference: the bytes that getSaveInfo gives and fromSaveInfo resolves.
class FolderItem : public Object {
 public:
  explicit FolderItem(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // The item of that name inside this folder; null for a name that is not one path
  // component (empty, ".", "..", or holding "/" or a NUL).
  std::shared_ptr<FolderItem> child(std::string_view name) const;

  bool exists() const;
  // Creates the folder and any missing folders above it; true when it exists afterwards.
  bool createAsFolder() const;

  std::string getSaveInfo() const { return path_.string(); }
  // The item that a persistent reference names; null when it names no existing item.
  static std::shared_ptr<FolderItem> fromSaveInfo(std::string_view saveInfo);

  // The whole content of a regular file; nothing when it cannot be opened or read, or
  // holds more than `maxSize` bytes (known from its size before anything is read). Never
  // blocks on a FIFO or device that stands in the file's place.
  std::optional<std::string> readAll(std::size_t maxSize) const;

  // Replaces the file's content so that it has either its old content or the whole new
  // one, whatever happens meanwhile: the text goes to a temporary file in the same folder,
  // is flushed to the disk, and the temporary file is renamed over this one. The new file
  // keeps the old one's permissions, and its owner and group where the process may set
  // them. False, with the old file untouched, when any step fails, the file is not
  // writable, or it (or what a symbolic link here names) is not a regular file: a FIFO or
  // a device is never replaced by a file.
  bool replaceContents(std::string_view text) const;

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

}  // namespace platform
