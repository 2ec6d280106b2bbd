// read_duid_list_file through the dispatcher: it reads only a file an open dialog
// handed back, and bounds what it reads.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "host/plugins/chosen_files.h"
#include "model/duid_list.h"
#include "testing/sigilbox_test.h"

namespace sigilbox {
namespace {

using nlohmann::json;
using testing::call;

// Goes through the dispatcher as the page would, so refusals arrive with the "error: " prefix that
// duid_file_refused adds to the expected text.
std::string read_duid_file(const std::string& path) { return call("read_duid_list_file", {{"path", path}}); }

std::string duid_file_refused(std::string_view text) { return "error: " + std::string(text); }

class ReadDuidListFile : public ::testing::Test {
 protected:
  // A file under the test's folder holding `text`, handed back by an open dialog.
  std::string chosen(const std::string& name, const std::string& text) {
    const auto path = (home_.path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    // Records the path the way a dialog answer arrives, as a JSON string, which is what lets
    // read_duid_list_file accept it later.
    host::plugins::record_open_dialog_answer(json(path));
    return path;
  }
  sim::testing::TempHome home_;
};

TEST_F(ReadDuidListFile, AnswersTheDuidsOfAChosenFile) {
  // CRLF, LF and a comma followed by a blank all separate entries, giving three DUIDs in file
  // order.
  EXPECT_EQ(read_duid_file(chosen("duids.txt", "AAA\r\nBBB, CCC\n")), R"(["AAA","BBB","CCC"])");
}

TEST_F(ReadDuidListFile, RefusesEveryPathNoOpenDialogHandedBack) {
  const auto mine = chosen("duids.txt", "AAA\n");
  const auto other = (home_.path() / "other.txt").string();
  std::ofstream(other) << "BBB\n";
  // Each is refused even where it names a real file: another file in the same folder, the chosen
  // file spelled through /./, the chosen path with a newline added, and the empty path, so the
  // check goes by the path text rather than the file it leads to.
  for (const std::string path : {std::string("/etc/passwd"), other, home_.path().string() + "/./duids.txt",
                                 mine + "\n", std::string()}) {
    EXPECT_EQ(read_duid_file(path), duid_file_refused(kDuidFileNotChosen)) << path;
  }
  EXPECT_EQ(call("read_duid_list_file", json::object()).rfind("error: ", 0), 0u);
}

TEST_F(ReadDuidListFile, RefusesAChosenFileItCannotUse) {
  // kMaxDuidListFileBytes letters plus a newline is one byte past the limit.
  const auto big = chosen("big.txt", std::string(kMaxDuidListFileBytes, 'A') + "\n");
  const auto empty = chosen("empty.txt", "\r\n, \n");
  const auto latin1 = chosen("latin1.txt", "CAF\xE9");
  const auto gone = chosen("gone.txt", "AAA\n");
  // Removed after it was recorded, so it counts as chosen yet is no longer there.
  std::filesystem::remove(gone);
  const auto folder = (home_.path() / "folder").string();
  std::filesystem::create_directory(folder);
  // The folder and the FIFO are recorded directly as dialog answers; both then fail as not a
  // regular file.
  host::plugins::record_open_dialog_answer(json(folder));
  const auto fifo = (home_.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  host::plugins::record_open_dialog_answer(json(fifo));

  EXPECT_EQ(read_duid_file(big), duid_file_refused(kDuidFileTooBig));
  EXPECT_EQ(read_duid_file(empty), duid_file_refused(kDuidFileEmpty));
  EXPECT_EQ(read_duid_file(latin1), duid_file_refused(std::string(kDuidFileNotText) + "1"));
  EXPECT_EQ(read_duid_file(gone), duid_file_refused(std::string(kDuidFileUnreadable) + "No such file or directory"));
  EXPECT_EQ(read_duid_file(folder), duid_file_refused(std::string(kDuidFileUnreadable) + "it is not a regular file"));
  EXPECT_EQ(read_duid_file(fifo), duid_file_refused(std::string(kDuidFileUnreadable) + "it is not a regular file"));
}

}  // namespace
}  // namespace sigilbox
