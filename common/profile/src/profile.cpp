/*
 * Finds the user's home folder in one of two ways. The first is HOME, refused when it is not valid
 * UTF-8. The second is the password entry for the real user id, where getpwuid_r is retried with a
 * doubled buffer while it reports ERANGE.
 */
#include "korvo/profile/profile.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "korvo/json/utf8.h"

namespace korvo::profile {

std::optional<std::string> home_from_env() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || !korvo::json::valid_utf8(home)) return std::nullopt;
  return std::string(home);
}

std::optional<std::string> home_from_passwd() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it sets no limit; 4096 bytes are tried then.
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // Doubling stops at 1 MiB (4096 reaches it in 8 steps); a further ERANGE falls through and
    // gives none.
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // An empty pw_dir counts as no answer, like a failed lookup.
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
    return std::string(found->pw_dir);
  }
}

}  // namespace korvo::profile
