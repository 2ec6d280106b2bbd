#include "model/conn_settings.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "korvo/profile/profile.h"
#include "korvo/service/announcement.h"

namespace sigilbox {
namespace {

struct Store {
  std::mutex fill_mu;  // the first fill runs once; later users wait for it
  bool filled = false;
  std::shared_mutex mu;
  ConnSettings settings;
  // Reloads are numbered as they start reading; the settings come from reload
  // `settings_from` (0: the first fill), and only a later one replaces them.
  std::atomic<std::uint64_t> reloads{0};
  std::uint64_t settings_from = 0;
  std::function<std::optional<std::string>()> lookup = [] { return korvo::profile::home_from_passwd(); };
};

Store& store() {
  static Store s;
  return s;
}

std::function<std::optional<std::string>()> current_lookup() {
  std::lock_guard lock(store().fill_mu);
  return store().lookup;
}

void fill_once() {
  Store& s = store();
  std::lock_guard lock(s.fill_mu);
  if (s.filled) return;
  ConnSettings first = read_conn_config(s.lookup());
  std::unique_lock write(s.mu);
  s.settings = std::move(first);
  s.filled = true;
}

}  // namespace

ConnSettings read_conn_config(const std::optional<std::string>& home_dir) {
  const std::string home = home_dir.value_or(".");
  auto read = korvo::service::read_announcement<KorvoPathConfig, ConnSettings>(
      home, korvo::service::default_data_dir(home));
  // Whatever went wrong, silently: the default settings.
  return read ? std::move(read->conn) : ConnSettings{};
}

ConnSettings read_conn_config() { return read_conn_config(current_lookup()()); }

ConnSettings conn_config() {
  fill_once();
  std::shared_lock read(store().mu);
  return store().settings;
}

ConnSettings load_conn_config() {
  Store& s = store();
  const std::uint64_t reload = ++s.reloads;
  ConnSettings fresh = read_conn_config();
  fill_once();
  std::unique_lock write(s.mu);
  // Two reloads at once: the one that read last wins, whichever stores first.
  if (reload > s.settings_from) {
    s.settings = std::move(fresh);
    s.settings_from = reload;
  }
  return s.settings;
}

korvo::Result<std::string> websocket_url() {
  ConnSettings settings = conn_config();
  if (!settings.token) return korvo::error("Token not found in conn.json");
  return korvo::service::events_url(settings.port, *settings.token);
}

void set_profile_folder_lookup(std::function<std::optional<std::string>()> lookup) {
  Store& s = store();
  std::lock_guard lock(s.fill_mu);
  s.lookup = std::move(lookup);
  s.filled = false;
  std::unique_lock write(s.mu);
  s.settings = ConnSettings{};
  s.settings_from = 0;
}

}  // namespace sigilbox
