#include "prefs/folder_item.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Closes the descriptor when the scope ends, whichever way it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  // Hands the descriptor on to an owner that closes it.
  int release() { return std::exchange(fd_, -1); }
  // Closes now, reporting the error that a deferred write may only show here.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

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

// Where an item's content lives: the folder that holds it, opened, and its name there. Once
// the folder is open, every step names the file relative to it, so no link swapped into
// the path meanwhile can send a read or a write elsewhere. Through a symbolic link this is
// the file the link names, and the link's owner decides with that file's status whether
// the link may be followed at all.
struct Place {
  FileDescriptor folder;
  std::filesystem::path folderPath;
  std::string name;
  std::optional<uid_t> linkOwner;

  // `file` is the status of the file there, null when there is none yet.
  bool mayFollowTo(const struct stat* file) const {
    return !linkOwner || *linkOwner == ::geteuid() || (file && *linkOwner == file->st_uid);
  }
};

std::optional<Place> placeOf(const std::filesystem::path& path) {
  Place place;
  std::filesystem::path file = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code error;
    file = std::filesystem::weakly_canonical(path, error);
    if (error) return std::nullopt;
    place.linkOwner = link.st_uid;
  }
  place.folderPath = file.parent_path();
  place.name = file.filename().string();
  place.folder = FileDescriptor(::open(place.folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (place.folder.get() < 0 || place.name.empty()) return std::nullopt;
  return place;
}

// The regular file opened for reading, with its status; -1 when it cannot be.
FileDescriptor openForReading(const std::filesystem::path& path, struct stat& status) {
  auto place = placeOf(path);
  if (!place) return FileDescriptor();
  FileDescriptor file(::openat(place->folder.get(), place->name.c_str(),
                               O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      !place->mayFollowTo(&status)) {
    return FileDescriptor();
  }
  return file;
}

// A file or folder made in `folder` is given the folder's owner and group where the
// process may (root in a user's folder): the user's own runs must be able to use it.
void giveFolderOwnership(int folder, int made) {
  struct stat status {};
  if (::fstat(folder, &status) == 0 && status.st_uid != ::geteuid()) {
    (void)::fchown(made, status.st_uid, status.st_gid);
  }
}

// Temporary files of writes to `name` are ".<name>." and six letters or digits, the form
// mkstemp gives.
constexpr std::string_view kTemporaryLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTemporarySuffixLength = 6;

bool isTemporaryOf(std::string_view entry, const std::string& name) {
  const std::string prefix = "." + name + ".";
  return entry.size() == prefix.size() + kTemporarySuffixLength && entry.starts_with(prefix) &&
         std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](char c) { return kTemporaryLetters.find(c) != std::string_view::npos; });
}

// A new, empty temporary file for a write to `name`, private to its creator; -1 when none
// can be made. `temporary` gets its name.
FileDescriptor createTemporary(int folder, const std::string& name, std::string& temporary) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = "." + name + ".";
    for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) {
      temporary += kTemporaryLetters[random() % kTemporaryLetters.size()];
    }
    FileDescriptor file(::openat(folder, temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() >= 0 || errno != EEXIST) return file;
  }
  return FileDescriptor();
}

// Removes the temporary files that writes to `name` killed midway left behind.
void removeTemporaries(int folder, const std::string& name) {
  FileDescriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* entries = listing.get() >= 0 ? ::fdopendir(listing.get()) : nullptr;
  if (!entries) return;
  (void)listing.release();
  while (const dirent* entry = ::readdir(entries)) {
    // Without AT_REMOVEDIR a folder of such a name stays.
    if (isTemporaryOf(entry->d_name, name)) ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(entries);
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
  std::vector<std::filesystem::path> missing;  // the deepest first
  for (auto folder = path_; folder.has_relative_path() && !std::filesystem::exists(folder, error);
       folder = folder.parent_path()) {
    missing.push_back(folder);
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    FileDescriptor parent(::open(folder->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string name = folder->filename().string();
    if (parent.get() < 0) break;
    if (::mkdirat(parent.get(), name.c_str(), 0777) != 0) continue;
    FileDescriptor made(::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() >= 0) giveFolderOwnership(parent.get(), made.get());
  }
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
  struct stat status {};
  FileDescriptor file = openForReading(path_, status);
  if (file.get() < 0 || static_cast<std::uintmax_t>(status.st_size) > maxSize) return std::nullopt;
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

bool FolderItem::readable() const {
  struct stat status {};
  return openForReading(path_, status).get() >= 0;
}

bool FolderItem::replaceContents(std::string_view text) const {
  auto place = placeOf(path_);
  if (!place) return false;
  const int folder = place->folder.get();
  const char* name = place->name.c_str();
  struct stat old {};
  const bool replacing = ::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing && errno != ENOENT) return false;
  if (!place->mayFollowTo(replacing ? &old : nullptr)) return false;
  // Only a regular file is replaced: renaming over a FIFO or a device would put a file in
  // its place, where reading already refuses it.
  if (replacing && !S_ISREG(old.st_mode)) return false;
  // Renaming over a file needs only the folder's permission: a file that its user may not
  // write is kept as it is, as when it is opened for writing in place.
  if (replacing && ::faccessat(folder, name, W_OK, AT_EACCESS) != 0) return false;

  std::string temporary;
  FileDescriptor file = createTemporary(folder, place->name, temporary);
  if (file.get() < 0) return false;
  // A replaced file keeps its owner and group where the process may give them (as root,
  // say, writing a user's file), and then its permissions, which a change of owner could
  // clear; a new file is private to its user (0600).
  if (replacing) {
    (void)::fchown(file.get(), old.st_uid, old.st_gid);
  } else {
    giveFolderOwnership(folder, file.get());
  }
  bool keptMode = !replacing || ::fchmod(file.get(), old.st_mode & 07777) == 0;
  bool written = keptMode && writeAll(file.get(), text) && ::fsync(file.get()) == 0 && file.close() &&
                 ::renameat(folder, temporary.c_str(), folder, name) == 0;
  if (!written) {
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  removeTemporaries(folder, place->name);
  // The rename itself lasts through a power loss only once the folder is flushed too.
  ::fsync(folder);
  return true;
}

std::optional<std::filesystem::path> FolderItem::keepAs(std::string_view suffix) const {
  auto place = placeOf(path_);
  if (!place) return std::nullopt;
  const int folder = place->folder.get();
  struct stat status {};
  if (::fstatat(folder, place->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(status.st_mode) || !place->mayFollowTo(&status)) {
    return std::nullopt;
  }
  const std::string kept = place->name + std::string(suffix);
  // A hard link costs nothing however large the file, and keeps its owner and permissions.
  if (::unlinkat(folder, kept.c_str(), 0) != 0 && errno != ENOENT) return std::nullopt;
  if (::linkat(folder, place->name.c_str(), folder, kept.c_str(), 0) != 0) return std::nullopt;
  return place->folderPath / kept;
}
