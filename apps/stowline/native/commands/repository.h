#pragma once
// Steps of the repository configuration commands that other commands run as their own.

#include <string>

#include "host/runtime.h"
#include "korvo/result.h"
#include "model/records.h"
#include "commands/service.h"

namespace stowline {

// The repository configuration as `get_repository_config` answers it, trace lines included;
// never fails (the built-in URLs stand in for anything that goes wrong).
host::Task<RepositoryConfig> read_repository_config();

// The steps of `set_repository_config`: "Repository configuration saved successfully" or
// the command's error text.
host::Task<korvo::Result<std::string>> save_repository_config(const RepositoryConfig& config);

// `validate_repository_config` with its probe limit taken from `timings` and its host
// name lookup from `lookup` (tests stall or fail lookups).
CommandTask validate_repository_config(ServiceTimings timings, korvo::net::Lookup lookup);

}  // namespace stowline
