#include "model/duid_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "korvo/json/utf8.h"

namespace sigilbox {
namespace {

bool separates(char c) { return c == '\n' || c == '\r' || c == ',' || c == ' ' || c == '\t'; }

bool control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

korvo::Error unreadable(std::string_view cause) {
  return korvo::error(std::string(kDuidFileUnreadable) + std::string(cause));
}

// Closes the descriptor it holds when it goes.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

korvo::Result<std::vector<std::string>> parse_duid_list(std::string_view text) {
  if (text.size() > kMaxDuidListFileBytes) return korvo::error(std::string(kDuidFileTooBig));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> duids;
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size();) {
    if (separates(text[i])) {
      line += text[i++] == '\n';
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && !separates(text[i])) {
      if (control(text[i])) return korvo::error(std::string(kDuidFileNotText) + std::to_string(line));
      ++i;
    }
    // Separators are ASCII and never inside a UTF-8 sequence, so a DUID holds whole
    // characters, or bytes of another encoding that are no text of ours.
    if (!korvo::json::valid_utf8(text.substr(start, i - start)))
      return korvo::error(std::string(kDuidFileNotText) + std::to_string(line));
    if (duids.size() == kMaxDuidListEntries) return korvo::error(std::string(kDuidFileTooMany));
    duids.emplace_back(text.substr(start, i - start));
  }
  if (duids.empty()) return korvo::error(std::string(kDuidFileEmpty));
  return duids;
}

korvo::Result<std::vector<std::string>> load_duid_list(const std::string& path) {
  // Non-blocking, so that a named pipe cannot hold the call; it is refused below.
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) return unreadable(std::strerror(errno));
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return unreadable(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return unreadable("it is not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > kMaxDuidListFileBytes) return korvo::error(std::string(kDuidFileTooBig));
  // One byte more than allowed, so a file that grew since fstat is still caught.
  std::string text(kMaxDuidListFileBytes + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(file.fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return parse_duid_list(text);
}

}  // namespace sigilbox
