#pragma once
// `apply_repository_url` with its waits and time limits taken from `timings` (tests shorten them).

#include <string>

#include "commands.h"
#include "commands/service.h"

namespace stowline {

CommandTask apply_repository_url(UiHandle app, std::string korvo_url, std::string tv_url,
                                 ServiceTimings timings);

}  // namespace stowline
