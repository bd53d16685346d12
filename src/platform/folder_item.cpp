#include "platform/folder_item.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// Closes the descriptor when the scope ends, whichever way it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the error that a deferred write may only show here.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

FolderItem::FolderItem(std::filesystem::path path) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  path_ = error ? std::move(path) : std::move(absolute);
}

std::shared_ptr<FolderItem> FolderItem::child(std::string_view name) const {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return nullptr;
  }
  return std::make_shared<FolderItem>(path_ / name);
}

bool FolderItem::exists() const {
  std::error_code error;
  return std::filesystem::exists(path_, error);
}

bool FolderItem::createAsFolder() const {
  std::error_code error;
  std::filesystem::create_directories(path_, error);
  return std::filesystem::is_directory(path_, error);
}

std::shared_ptr<FolderItem> FolderItem::fromSaveInfo(std::string_view saveInfo) {
  if (saveInfo.find('\0') != std::string_view::npos) return nullptr;
  std::filesystem::path path(saveInfo);
  if (!path.is_absolute()) return nullptr;
  auto item = std::make_shared<FolderItem>(std::move(path));
  return item->exists() ? item : nullptr;
}

std::optional<std::string> FolderItem::readAll(std::size_t maxSize) const {
  FileDescriptor file(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) > maxSize) {
    return std::nullopt;
  }
  std::string content;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) return content;
    // A file that grows while it is read is held to the same limit.
    if (static_cast<std::size_t>(got) > maxSize - content.size()) return std::nullopt;
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

bool FolderItem::replaceContents(std::string_view text) const {
  // Through a symbolic link the file it names is replaced, so the link stays a link.
  std::error_code error;
  std::filesystem::path target = path_;
  if (std::filesystem::is_symlink(path_, error)) {
    auto resolved = std::filesystem::weakly_canonical(path_, error);
    if (!error) target = resolved;
  }
  // Only a regular file is replaced: renaming over a FIFO or a device would put a file in
  // its place, where reading already refuses it.
  struct stat old {};
  const bool replacing = ::lstat(target.c_str(), &old) == 0;
  if (!replacing && errno != ENOENT) return false;
  if (replacing && !S_ISREG(old.st_mode)) return false;
  // Renaming over a file needs only the folder's permission: a file that its user may not
  // write is kept as it is, as when it is opened for writing in place.
  if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
  std::string temporary = target.parent_path() / ("." + target.filename().string() + ".XXXXXX");
  FileDescriptor file(::mkstemp(temporary.data()));
  if (file.get() < 0) return false;
  // A replaced file keeps its owner and group where the process may give them (as root,
  // say, writing a user's file), and then its permissions, which a change of owner could
  // clear; a new file stays its creator's, private to its user (0600).
  if (replacing) (void)::fchown(file.get(), old.st_uid, old.st_gid);
  bool keptMode = !replacing || ::fchmod(file.get(), old.st_mode & 07777) == 0;
  bool written = keptMode && writeAll(file.get(), text) && ::fsync(file.get()) == 0 && file.close() &&
                 ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!written) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself lasts through a power loss only once the folder is flushed too.
  FileDescriptor folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
  return true;
}

}  // namespace platform
