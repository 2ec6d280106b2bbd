#pragma once
// The service's progress frame with sequence number `seq`: its processId is the number
// as text, so a listener can check that frames arrive complete and in order.
#include <string>

namespace bench {

inline std::string progress_frame(int seq) {
  return R"({"processId":")" + std::to_string(seq) + R"(","payload":{"progress":)" + std::to_string(seq) + "}}";
}

}  // namespace bench
