#pragma once
// The platform's public addresses that both programs open. Their one source is
// common/platform/links.json, which the build compiles in and both front ends import.

#include <string_view>

namespace korvo::platform {

// The new-issue page of the platform's public issue tracker.
std::string_view issue_report_url();

}  // namespace korvo::platform
