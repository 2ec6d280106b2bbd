#pragma once
// The memory a program holds with its helper processes (for a web-view program:
// the web and network processes WebKit starts), as the sum of their PSS.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace startup {

// `pid` and every process below it.
inline std::set<pid_t> process_tree(pid_t pid) {
  std::set<pid_t> tree{pid};
  for (bool grew = true; grew;) {
    grew = false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // "pid (comm) state ppid ...": the command may hold blanks and parentheses.
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      pid_t ppid = 0;
      rest >> state >> ppid;
      if (tree.count(ppid) && tree.insert(static_cast<pid_t>(std::stol(name))).second) grew = true;
    }
  }
  return tree;
}

// The summed proportional set size of `pid` and the processes below it, in MiB.
inline double tree_pss_mib(pid_t pid) {
  double kib = 0;
  for (pid_t p : process_tree(pid)) {
    std::ifstream in("/proc/" + std::to_string(p) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Pss:", 0) == 0) {
        kib += std::stod(line.substr(4));
        break;
      }
    }
  }
  return kib / 1024.0;
}

}  // namespace startup
