/*
 * Does the disk work of the file-system commands on paths a scope has admitted. Reads, listings
 * and folder creation reach the canonical path through open_checked, which starts from a
 * descriptor on the root and opens each component relative to the one before with O_NOFOLLOW,
 * creating missing folders when asked. Descriptors live in Fd, which closes what it still holds
 * when destroyed. A directory listing hands its descriptor over to a DIR stream and only describes
 * where links lead. Failures become messages naming the action and the path as the page gave it.
 */
#include "fs_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "common.h"

namespace host::plugins::detail {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// For instance, failed("read file", "/tmp/a", "it is a directory") gives: failed to read file
// `/tmp/a`: it is a directory.
korvo::Error failed(const char* what, std::string_view path, const std::string& cause) {
  return korvo::error(std::string("failed to ") + what + " `" + std::string(path) + "`: " + cause);
}

std::string cause_of(int err) {
  // O_NOFOLLOW meets a link: ELOOP for the last component, ENOTDIR on the way.
  if (err == ELOOP) return "it is a symbolic link";
  return std::error_code(err, std::generic_category()).message();
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  // Swapping hands the old descriptor to `o`, which closes it when it is destroyed.
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// How much of the path open_checked may create: nothing, only the final component, or every
// missing folder.
enum class Make { nothing, last, all };

// Opens `checked`, an absolute canonical path the scope admitted, one component
// at a time from the root without following any symbolic link: a link that
// was dangling when the path was checked, or that replaced a folder since,
// stops the walk instead of leading elsewhere. What is opened is what was
// checked. With `make`, missing folders are created on the way (all of them,
// or the last only); a folder made here is opened without following links too.
korvo::Result<Fd> open_checked(const fs::path& checked, int last_flags, Make make, const char* what,
                               std::string_view shown) {
  Fd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return failed(what, shown, cause_of(errno));
  std::vector<std::string> parts;
  // For /home/a/b.txt the parts are home, a and b.txt; only b.txt is opened with last_flags, the
  // others as O_PATH folders.
  for (const auto& part : checked.relative_path()) parts.push_back(part.string());
  // An empty list means the path is the root itself, opened directly with the caller's flags.
  if (parts.empty()) {
    Fd root(::open("/", last_flags | O_CLOEXEC));
    if (root.get() < 0) return failed(what, shown, cause_of(errno));
    return root;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const char* name = parts[i].c_str();
    const int flags = (last ? last_flags : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC;
    // The create comes before the open, so the open below then confirms the new entry is a folder
    // reached without a link.
    if (make == Make::last && last && ::mkdirat(dir.get(), name, 0777) != 0)
      return failed(what, shown, cause_of(errno));  // already there included
    Fd next(::openat(dir.get(), name, flags));
    // With Make::all a missing component is created and opened again; EEXIST is tolerated because
    // another process may have made it in between.
    if (next.get() < 0 && errno == ENOENT && make == Make::all) {
      if (::mkdirat(dir.get(), name, 0777) != 0 && errno != EEXIST) return failed(what, shown, cause_of(errno));
      next = Fd(::openat(dir.get(), name, flags));
    }
    if (next.get() < 0) {
      // errno is saved first because the fstatat below may overwrite it.
      const int err = errno;
      struct stat st {};
      // Whichever code the open gave, a component that is itself a link is reported as a symbolic
      // link.
      if (::fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return failed(what, shown, cause_of(ELOOP));
      return failed(what, shown, cause_of(err));
    }
    // The previous folder's descriptor is swapped into `next` and closed at the end of this
    // iteration.
    dir = std::move(next);
  }
  return dir;
}

korvo::Result<std::string> slurp(const acl::PathScope& scope, std::string_view path) {
  auto p = scope.check(path);
  if (!p) return korvo::error(p.error());
  return read_checked_file(*p, path);
}

}  // namespace

korvo::Result<std::string> read_checked_file(const fs::path& checked, std::string_view shown) {
  auto fd = open_checked(checked, O_RDONLY | O_NOCTTY, Make::nothing, "read file", shown);
  if (!fd) return korvo::error(fd.error());
  struct stat st {};
  // Opening a directory read-only succeeds, so it is refused here by its type, before any read.
  if (::fstat(fd->get(), &st) != 0) return failed("read file", shown, cause_of(errno));
  if (S_ISDIR(st.st_mode)) return failed("read file", shown, "it is a directory");
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd->get(), buf, sizeof buf);
    // A read interrupted by a signal is retried; zero marks the end of the file, so the whole file
    // accumulates in memory in 64 KiB reads.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("read file", shown, "read error");
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

korvo::Result<void> make_checked_directory(const fs::path& checked, bool recursive, std::string_view shown) {
  auto fd = open_checked(checked, O_PATH | O_DIRECTORY, recursive ? Make::all : Make::last, "create directory", shown);
  if (!fd) return korvo::error(fd.error());
  return {};
}

korvo::Result<json> fs_exists(const acl::PathScope& scope, std::string_view path) {
  auto p = scope.check(path);
  if (!p) return korvo::error(p.error());
  std::error_code ec;
  return json(fs::exists(*p, ec));
}

korvo::Result<json> fs_read_file(const acl::PathScope& scope, std::string_view path) {
  auto bytes = slurp(scope, path);
  if (!bytes) return korvo::error(bytes.error());
  return to_byte_list(*bytes);
}

korvo::Result<json> fs_read_text_file(const acl::PathScope& scope, std::string_view path) {
  auto bytes = slurp(scope, path);
  if (!bytes) return korvo::error(bytes.error());
  return json(std::move(*bytes));
}

korvo::Result<json> fs_mkdir(const acl::PathScope& scope, std::string_view path, bool recursive) {
  auto p = scope.check(path);
  if (!p) return korvo::error(p.error());
  auto made = make_checked_directory(*p, recursive, path);
  if (!made) return korvo::error(made.error());
  return json(nullptr);
}

korvo::Result<json> fs_read_dir(const acl::PathScope& scope, std::string_view path) {
  auto p = scope.check(path);
  if (!p) return korvo::error(p.error());
  auto fd = open_checked(*p, O_RDONLY | O_DIRECTORY, Make::nothing, "read directory", path);
  if (!fd) return korvo::error(fd.error());
  DIR* dir = ::fdopendir(fd->get());
  if (!dir) return failed("read directory", path, cause_of(errno));
  fd->release();  // owned by `dir` now
  std::vector<json> entries;
  // errno is cleared so a null from readdir can tell the end of the listing (errno still 0) from
  // an error.
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat own {}, target {};
    const bool link = ::fstatat(::dirfd(dir), e->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
    // What a link leads to is only described, never opened.
    const bool known = link ? ::fstatat(::dirfd(dir), e->d_name, &target, 0) == 0 : true;
    // A dangling link leaves `known` false, so it is listed with isSymlink true and isDirectory
    // and isFile false.
    const struct stat& st = link ? target : own;
    entries.push_back({{"name", std::string(name)},
                       {"isDirectory", known && S_ISDIR(st.st_mode)},
                       {"isFile", known && S_ISREG(st.st_mode)},
                       {"isSymlink", link}});
    // Reset after the fstatat calls, which may set errno, so only readdir's outcome is checked
    // below.
    errno = 0;
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return failed("read directory", path, cause_of(err));
  std::sort(entries.begin(), entries.end(), [](const json& a, const json& b) { return a["name"] < b["name"]; });
  return json(std::move(entries));
}

}  // namespace host::plugins::detail
