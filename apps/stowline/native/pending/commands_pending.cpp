// Placeholders for the command bodies that this build does not define.
//
// Each is a weak definition: a file that defines the body (stowline_*.cpp, with the
// signature of commands.h) replaces it at link time. This file is built into its own
// archive, linked after stowline_native, so that the linker always meets the real body
// first; a placeholder only fills a body that nothing else defines.

#include <string>

#include "commands.h"
#include "model/records.h"

namespace stowline {
namespace {

CommandResult not_built(std::string_view name) {
  return korvo::error("Command " + std::string(name) + " is not available in this build");
}

}  // namespace

#define STOWLINE_PLACEHOLDER(name, ...) \
  __attribute__((weak)) CommandTask name(__VA_ARGS__) { co_return not_built(#name); }

STOWLINE_PLACEHOLDER(get_installed_packages)
STOWLINE_PLACEHOLDER(get_sdk_status)
STOWLINE_PLACEHOLDER(get_sdk_path)
STOWLINE_PLACEHOLDER(get_available_sdk_versions)
STOWLINE_PLACEHOLDER(get_available_platform_versions, std::string)
STOWLINE_PLACEHOLDER(get_available_platform_versions_with_status)
STOWLINE_PLACEHOLDER(install_sdk, UiHandle, std::optional<std::string>, std::optional<std::string>)
STOWLINE_PLACEHOLDER(uninstall_sdk, UiHandle, std::optional<std::string>, std::optional<std::string>)
STOWLINE_PLACEHOLDER(sdk_reset, UiHandle)
STOWLINE_PLACEHOLDER(check_for_update)
STOWLINE_PLACEHOLDER(install_update, UiHandle)
STOWLINE_PLACEHOLDER(update_tv_zip)
STOWLINE_PLACEHOLDER(get_repository_config)
STOWLINE_PLACEHOLDER(set_repository_config, RepositoryConfig)
STOWLINE_PLACEHOLDER(reset_repository_config)
STOWLINE_PLACEHOLDER(validate_repository_config)
STOWLINE_PLACEHOLDER(apply_repository_url, UiHandle, std::string, std::string)
STOWLINE_PLACEHOLDER(get_extension_sdk_data)
STOWLINE_PLACEHOLDER(add_extension_sdk, std::string, std::string)
STOWLINE_PLACEHOLDER(modify_extension_sdk, std::string, std::string, std::string)
STOWLINE_PLACEHOLDER(remove_extension_sdk, std::string)
STOWLINE_PLACEHOLDER(toggle_extension_sdk_activation, std::string, bool)
STOWLINE_PLACEHOLDER(refresh_extension_sdk)
STOWLINE_PLACEHOLDER(get_extension_sdk_packages)
STOWLINE_PLACEHOLDER(install_extension_package, UiHandle, std::string)
STOWLINE_PLACEHOLDER(uninstall_extension_package, UiHandle, std::string)

#undef STOWLINE_PLACEHOLDER

}  // namespace stowline
