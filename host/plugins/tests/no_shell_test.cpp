// No built-in command may start a shell or put a command line together: the
// only process any of them leads to is the desktop's default handler, started
// by GIO from a URL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(PluginsSources, StartNoShellAndBuildNoCommandLine) {
  const char* forbidden[] = {"system(", "popen(", "execv", "execl", "fork(", "posix_spawn", "g_spawn", "g_subprocess",
                             "GSubprocess", "sh -c", "xdg-open", "boost::process"};
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PLUGINS_SOURCE_DIR)) {
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    ++files;
    for (const char* word : forbidden)
      EXPECT_EQ(text.str().find(word), std::string::npos) << entry.path() << " uses " << word;
  }
  EXPECT_GT(files, 5);
}

}  // namespace
