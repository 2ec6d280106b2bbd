#pragma once
// Where the user's profile folder is: from the environment, or from the password
// database. Readers of per-user files choose one of the two on purpose.

#include <optional>
#include <string>

namespace korvo::profile {

// The value of HOME; none when it is unset or is not valid UTF-8.
std::optional<std::string> home_from_env();

// The home directory of the current user in the password database (getpwuid_r),
// whatever the environment says; none when the lookup finds nothing.
std::optional<std::string> home_from_passwd();

}  // namespace korvo::profile
