#pragma once
// A host name lookup for tests, standing in for the system's resolver:
//   - hosts named "bad..." fail with "failed to look up <host>";
//   - hosts named "stall..." never answer while the FakeLookup lives (a resolver that hangs);
//   - every other host is 127.0.0.1 at the port asked for.
// Every host:port asked is recorded, in order.
//
//   korvo::net::FakeLookup names;
//   korvo::net::HttpClient client(names.lookup());

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "korvo/net/resolve.h"

namespace korvo::net {

class FakeLookup {
 public:
  FakeLookup() = default;
  FakeLookup(const FakeLookup&) = delete;
  FakeLookup& operator=(const FakeLookup&) = delete;
  ~FakeLookup() {
    std::lock_guard lock(state_->mu);
    state_->released = true;
    state_->cv.notify_all();
  }

  Lookup lookup() const {
    return [state = state_](const std::string& host, std::uint16_t port) -> Result<Endpoints> {
      std::unique_lock lock(state->mu);
      state->asked.push_back(host + ":" + std::to_string(port));
      if (host.starts_with("bad")) return error("failed to look up " + host);
      if (host.starts_with("stall")) {
        state->cv.wait(lock, [&] { return state->released; });
        return error("released");
      }
      lock.unlock();
      return system_lookup("127.0.0.1", port);
    };
  }

  std::vector<std::string> asked() const {
    std::lock_guard lock(state_->mu);
    return state_->asked;
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    bool released = false;
    std::vector<std::string> asked;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace korvo::net
