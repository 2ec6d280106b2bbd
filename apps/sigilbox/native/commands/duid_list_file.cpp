// read_duid_list_file: the DUIDs of the list file the user chose in the open
// dialog, for the Brevane distributor request. It reads only a path that dialog
// handed back to a page of this program, never one a page names on its own.

#include <nlohmann/json.hpp>

#include "commands.h"
#include "host/plugins/chosen_files.h"
#include "model/duid_list.h"

namespace sigilbox {

CommandTask read_duid_list_file(std::string path) {
  if (!host::plugins::was_chosen_in_open_dialog(path)) co_return korvo::error(std::string(kDuidFileNotChosen));
  auto duids = load_duid_list(path);
  if (!duids) co_return korvo::error(duids.error());
  co_return host::RawJson(nlohmann::json(*duids).dump());
}

}  // namespace sigilbox
