#include "prefs/folder_item.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <deque>
#include <random>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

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

// The link rule of folder_item.h. An owner that could not be learnt is nobody's.
constexpr uid_t kUnknownOwner = static_cast<uid_t>(-1);
bool mayFollow(uid_t linkOwner, uid_t targetOwner) {
  return linkOwner == ::geteuid() || (targetOwner != kUnknownOwner && linkOwner == targetOwner);
}

uid_t ownerOf(int fd) {
  struct stat status {};
  return fd >= 0 && ::fstat(fd, &status) == 0 ? status.st_uid : kUnknownOwner;
}

FolderItem::Version versionOf(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size,
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// A name in an open folder. Once the folder is open, every step names the item relative to
// it, so no link swapped into the path meanwhile can send a read or a write elsewhere.
struct Place {
  FileDescriptor folder;  // -1 where the folder is missing
  fs::path folderPath;
  std::string name;
  // The owners of the symbolic links that led here, if any did.
  std::vector<uid_t> linkOwners;

  // Whether the link rule lets every link that led here reach an item of `owner`.
  bool mayReach(uid_t owner) const {
    return std::all_of(linkOwners.begin(), linkOwners.end(),
                       [owner](uid_t linkOwner) { return mayFollow(linkOwner, owner); });
  }
  // The same for the item here; `file` is its status, null when there is none yet, and then
  // the folder that would hold it counts.
  bool mayReach(const struct stat* file) const { return mayReach(file ? file->st_uid : ownerOf(folder.get())); }
};

FileDescriptor openFolderAt(int folder, const std::string& name) {
  return FileDescriptor(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// As many links as the system follows in one path before it gives up.
constexpr std::size_t kMostLinks = 40;

// Where a symbolic link standing at the place leads, followed as the system follows it but
// one link at a time, to the end: the folder that holds (or would hold) what the last link
// names, and the name there, with the owner of every link on the way, for the rule judges
// each of them, not only the first. The folders are opened one at a time with no link
// followed but by this walk. Nothing when no link stands there.
std::optional<Place> followLink(const Place& at) {
  Place place;
  place.folder = FileDescriptor(::fcntl(at.folder.get(), F_DUPFD_CLOEXEC, 0));
  place.folderPath = at.folderPath;
  std::deque<std::string> names{at.name};  // still to walk, the next first
  while (!names.empty() && place.folder.get() >= 0) {
    std::string name = std::move(names.front());
    names.pop_front();
    if (name == ".") continue;
    struct stat status {};
    if (name != ".." && ::fstatat(place.folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
      char target[PATH_MAX];
      const ssize_t length = ::readlinkat(place.folder.get(), name.c_str(), target, sizeof target);
      if (place.linkOwners.size() == kMostLinks || length <= 0 || static_cast<std::size_t>(length) >= sizeof target) {
        place.folder = FileDescriptor();
        break;
      }
      place.linkOwners.push_back(status.st_uid);
      const fs::path linked(std::string(target, static_cast<std::size_t>(length)));
      // A relative target goes on from the folder of the link.
      if (linked.is_absolute()) {
        place.folder = FileDescriptor(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        place.folderPath = "/";
      }
      std::vector<std::string> parts;
      for (const fs::path& part : linked.relative_path()) {
        if (!part.empty()) parts.push_back(part.string());
      }
      names.insert(names.begin(), parts.begin(), parts.end());
    } else if (names.empty()) {
      place.name = std::move(name);
    } else if (name == "..") {
      place.folder = FileDescriptor(::openat(place.folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      place.folderPath = place.folderPath.parent_path();
    } else {
      place.folder = openFolderAt(place.folder.get(), name);
      place.folderPath /= name;
    }
  }
  if (place.linkOwners.empty()) return std::nullopt;
  return place;
}

// How a walk to a folder ended: there, at a name where nothing (or no folder) stands, or at
// one that it may not pass.
enum class Way { Reached, Missing, Barred };

Way wayAfter(int error) { return error == ENOENT || error == ENOTDIR ? Way::Missing : Way::Barred; }

// A file or folder made in `folder` is given the folder's owner and group where the
// process may (root in a user's folder): the user's own runs must be able to use it.
void giveFolderOwnership(int folder, int made) {
  struct stat status {};
  if (::fstat(folder, &status) == 0 && status.st_uid != ::geteuid()) {
    (void)::fchown(made, status.st_uid, status.st_gid);
  }
}

// Opens the folder at the place, making it when missing and `create` asks for it. A link
// standing there is followed by the link rule. `opened` gets the folder and its path.
Way openFolderIn(const Place& at, bool create, Place& opened) {
  opened.folder = openFolderAt(at.folder.get(), at.name);
  opened.folderPath = at.folderPath / at.name;
  if (opened.folder.get() >= 0) return Way::Reached;
  if (errno == ENOENT && create) {
    if (::mkdirat(at.folder.get(), at.name.c_str(), 0777) == 0) {
      opened.folder = openFolderAt(at.folder.get(), at.name);
      if (opened.folder.get() < 0) return wayAfter(errno);
      giveFolderOwnership(at.folder.get(), opened.folder.get());
      return Way::Reached;
    }
    if (errno != EEXIST) return wayAfter(errno);
    return openFolderIn(at, false, opened);  // another process made it meanwhile
  }
  if (errno != ENOTDIR) return wayAfter(errno);
  std::optional<Place> target = followLink(at);
  if (!target) return Way::Missing;  // a file stands where the folder should
  if (target->folder.get() >= 0) {
    opened.folder = openFolderAt(target->folder.get(), target->name);
    opened.folderPath = target->folderPath / target->name;
  }
  if (opened.folder.get() >= 0) {
    return target->mayReach(ownerOf(opened.folder.get())) ? Way::Reached : Way::Barred;
  }
  // A link to no folder yet: nothing is made through it, and one that the rule would not
  // follow is barred like any other.
  return target->mayReach(nullptr) ? Way::Missing : Way::Barred;
}

// Makes the missing folders of `path`, following whatever links stand on the way.
void createFolders(const fs::path& path) {
  std::error_code error;
  std::vector<fs::path> missing;  // the deepest first
  for (auto folder = path; folder.has_relative_path() && !fs::exists(folder, error);
       folder = folder.parent_path()) {
    missing.push_back(folder);
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    FileDescriptor parent(::open(folder->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string name = folder->filename().string();
    if (parent.get() < 0) break;
    if (::mkdirat(parent.get(), name.c_str(), 0777) != 0) continue;
    FileDescriptor made = openFolderAt(parent.get(), name);
    if (made.get() >= 0) giveFolderOwnership(parent.get(), made.get());
  }
}

// Opens the folder `path`, whose last `guarded` names the link rule guards: the folder above
// them is opened as the system finds it, and each guarded name is then passed one at a time.
// With `create`, missing folders are made on the way.
Way openFolder(const fs::path& path, std::size_t guarded, bool create, Place& opened) {
  std::vector<std::string> names;  // the deepest first
  fs::path above = path;
  for (; names.size() < guarded && above.has_relative_path(); above = above.parent_path()) {
    names.push_back(above.filename().string());
  }
  if (create) createFolders(above);
  opened.folder = FileDescriptor(::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  opened.folderPath = above;
  if (opened.folder.get() < 0) return wayAfter(errno);
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    opened.name = *name;
    Place next;
    if (Way way = openFolderIn(opened, create, next); way != Way::Reached) return way;
    opened = std::move(next);
  }
  opened.name.clear();
  return Way::Reached;
}

FileDescriptor openForReading(const Place& place) {
  if (place.folder.get() < 0) {
    errno = ENOENT;
    return FileDescriptor();
  }
  return FileDescriptor(
      ::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
}

// Temporary files of writes to `name` are ".<name>.marivel-" and six letters or digits:
// a pattern no other program uses.
constexpr std::string_view kTemporaryLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTemporarySuffixLength = 6;
std::string temporaryPrefix(const std::string& name) { return "." + name + ".marivel-"; }

std::string temporaryName(const std::string& name) {
  static std::random_device random;
  std::string temporary = temporaryPrefix(name);
  for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) {
    temporary += kTemporaryLetters[random() % kTemporaryLetters.size()];
  }
  return temporary;
}

bool isTemporaryOf(std::string_view entry, const std::string& name) {
  const std::string prefix = temporaryPrefix(name);
  return entry.size() == prefix.size() + kTemporarySuffixLength && entry.starts_with(prefix) &&
         std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](char c) { return kTemporaryLetters.find(c) != std::string_view::npos; });
}

// A new, empty temporary file for a write to `name`, private to its creator; -1 when none
// can be made. `temporary` gets its name.
FileDescriptor createTemporary(int folder, const std::string& name, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporaryName(name);
    FileDescriptor file(::openat(folder, temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() >= 0 || errno != EEXIST) return file;
  }
  return FileDescriptor();
}

// Longer than any write takes, a few megabytes flushed to a slow or busy disk included: a
// temporary file left unchanged this long has no write left to finish it.
constexpr std::time_t kLongestWriteSeconds = 60 * 60;

// Removes the temporary files that writes to `name` killed midway left behind.
void removeLeftovers(int folder, const std::string& name) {
  FileDescriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* entries = listing.get() >= 0 ? ::fdopendir(listing.get()) : nullptr;
  if (!entries) return;
  (void)listing.release();
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(entries)) {
    struct stat status {};
    if (isTemporaryOf(entry->d_name, name) && ::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && now - status.st_mtime > kLongestWriteSeconds) {
      ::unlinkat(folder, entry->d_name, 0);
    }
  }
  ::closedir(entries);
}

}  // namespace

FolderItem::FolderItem(std::filesystem::path path) : FolderItem(std::move(path), 1) {}

FolderItem::FolderItem(std::filesystem::path path, std::size_t guarded) : guarded_(guarded) {
  std::error_code error;
  auto absolute = fs::absolute(path, error);
  path_ = error ? std::move(path) : std::move(absolute);
  // A folder given with a trailing "/" is named by its last name all the same.
  if (!path_.has_filename() && path_.has_relative_path()) path_ = path_.parent_path();
}

std::shared_ptr<FolderItem> FolderItem::child(std::string_view name) const {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return nullptr;
  }
  return std::shared_ptr<FolderItem>(new FolderItem(path_ / name, guarded_ + 1));
}

bool FolderItem::exists() const {
  std::error_code error;
  return fs::exists(path_, error);
}

bool FolderItem::createAsFolder() const {
  Place folder;
  return openFolder(path_, guarded_, true, folder) == Way::Reached;
}

std::shared_ptr<FolderItem> FolderItem::fromSaveInfo(std::string_view saveInfo) {
  if (saveInfo.find('\0') != std::string_view::npos) return nullptr;
  fs::path path(saveInfo);
  if (!path.is_absolute()) return nullptr;
  auto item = std::make_shared<FolderItem>(std::move(path));
  return item->exists() ? item : nullptr;
}

namespace {

// The item's name in its folder, the folder walked to by the link rule.
Way placeOf(const fs::path& path, std::size_t guarded, Place& place) {
  Way way = openFolder(path.parent_path(), guarded - 1, false, place);
  place.name = path.filename().string();
  return way;
}

// Where a writer finds the item's content: through a link at its name, what the rule lets
// the link lead to. False when the link leads to no folder.
bool throughLink(Place& place) {
  std::optional<Place> linked = followLink(place);
  if (!linked) return true;
  place = std::move(*linked);
  return place.folder.get() >= 0;
}

}  // namespace

FolderItem::Reading FolderItem::read(std::size_t maxSize) const {
  Reading reading;
  Place place;
  if (Way way = placeOf(path_, guarded_, place); way != Way::Reached) {
    reading.found = way == Way::Missing ? Found::Nothing : Found::Unreadable;
    return reading;
  }
  // The name is opened as it stands; only where a link stands there is the link judged.
  FileDescriptor file = openForReading(place);
  int error = errno;
  if (file.get() < 0 && error == ELOOP) {
    std::optional<Place> linked = followLink(place);
    if (linked) {
      place = std::move(*linked);
      file = openForReading(place);
      error = errno;
    }
  }
  struct stat status {};
  if (file.get() < 0) {
    // A link that the rule follows, to a file that is not made yet, finds nothing there.
    reading.found = error == ENOENT && place.mayReach(nullptr) ? Found::Nothing : Found::Unreadable;
    return reading;
  }
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || !place.mayReach(&status)) {
    reading.found = Found::Unreadable;
    return reading;
  }
  reading.found = Found::File;
  reading.version = versionOf(status);
  if (static_cast<std::uintmax_t>(status.st_size) > maxSize) return reading;
  std::string content;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return reading;
    }
    if (got == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (static_cast<std::size_t>(got) > maxSize - content.size()) return reading;
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
  reading.text = std::move(content);
  return reading;
}

bool FolderItem::replaceContents(std::string_view text) const {
  Place place;
  if (placeOf(path_, guarded_, place) != Way::Reached || !throughLink(place)) return false;
  const int folder = place.folder.get();
  const char* name = place.name.c_str();
  struct stat old {};
  const bool replacing = ::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing && errno != ENOENT) return false;
  if (!place.mayReach(replacing ? &old : nullptr)) return false;
  // Only a regular file is replaced: renaming over a FIFO or a device would put a file in
  // its place, where reading already refuses it.
  if (replacing && !S_ISREG(old.st_mode)) return false;
  // Renaming over a file needs only the folder's permission: a file that its user may not
  // write is kept as it is, as when it is opened for writing in place.
  if (replacing && ::faccessat(folder, name, W_OK, AT_EACCESS) != 0) return false;

  std::string temporary;
  FileDescriptor file = createTemporary(folder, place.name, temporary);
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
  if (place.linkOwners.empty()) removeLeftovers(folder, place.name);
  // The rename itself lasts through a power loss only once the folder is flushed too.
  ::fsync(folder);
  return true;
}

FolderItem::Keeping FolderItem::keepAs(std::string_view suffix, const Version& version) const {
  Keeping keeping;
  keeping.outcome = Keeping::Outcome::Gone;
  Place place;
  if (placeOf(path_, guarded_, place) != Way::Reached || !throughLink(place)) return keeping;
  const int folder = place.folder.get();
  const std::string kept = place.name + std::string(suffix);
  keeping.path = place.folderPath / kept;
  // The second name goes to a temporary name first, and from there to its own only once it
  // is seen to name that file: another process may have put its own at the name meanwhile.
  // A hard link costs nothing however large the file, and keeps its owner and permissions.
  std::string temporary;
  int made = -1;
  for (int attempt = 0; attempt < 100 && made != 0; ++attempt) {
    temporary = temporaryName(kept);
    made = ::linkat(folder, place.name.c_str(), folder, temporary.c_str(), 0);
    if (made != 0 && errno != EEXIST) break;
  }
  if (made != 0) {
    // Nothing at the name is nothing to keep.
    if (errno == ENOENT) return keeping;
    keeping.outcome = Keeping::Outcome::Failed;
    keeping.error = std::error_code(errno, std::system_category());
    return keeping;
  }
  struct stat status {};
  keeping.outcome = Keeping::Outcome::Failed;
  if (::fstatat(folder, temporary.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || versionOf(status) != version) {
    keeping.outcome = Keeping::Outcome::Gone;
  } else if (::renameat(folder, temporary.c_str(), folder, kept.c_str()) == 0) {
    keeping.outcome = Keeping::Outcome::Kept;
  } else {
    keeping.error = std::error_code(errno, std::system_category());
  }
  // Where the second name already named this file, the rename leaves both names.
  ::unlinkat(folder, temporary.c_str(), 0);
  return keeping;
}

FolderLock FolderItem::lock(std::chrono::milliseconds patience) const {
  Place folder;
  if (openFolder(path_, guarded_, false, folder) != Way::Reached) return FolderLock(-1, patience);
  return FolderLock(folder.folder.release(), patience);
}
