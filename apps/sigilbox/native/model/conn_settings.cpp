#include "model/conn_settings.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "korvo/profile/profile.h"
#include "korvo/service/announcement.h"

namespace sigilbox {
namespace {

// The process-wide connection settings, behind a reader-writer lock.
struct ConnConfigStore {
  std::mutex fill_mu;  // the first fill runs once; later users wait for it
  bool filled = false;
  std::shared_mutex mu;
  ConnConfig settings;
  // Reloads are numbered as they start reading; the settings come from reload
  // `settings_from` (0: the first fill), and only a later one replaces them.
  std::atomic<std::uint64_t> reloads{0};
  std::uint64_t settings_from = 0;
  std::function<std::optional<std::string>()> lookup = [] { return korvo::profile::home_from_passwd(); };
};

ConnConfigStore& conn_config_store() {
  static ConnConfigStore s;
  return s;
}

std::function<std::optional<std::string>()> current_lookup() {
  std::lock_guard lock(conn_config_store().fill_mu);
  return conn_config_store().lookup;
}

void fill_once() {
  ConnConfigStore& s = conn_config_store();
  std::lock_guard lock(s.fill_mu);
  if (s.filled) return;
  ConnConfig first = read_conn_config(s.lookup());
  std::unique_lock write(s.mu);
  s.settings = std::move(first);
  s.filled = true;
}

}  // namespace

korvo::Result<KorvoPathConfig> parse_korvo_path_config(std::string_view text) {
  return korvo::json::from_text<KorvoPathConfig>(text);
}

korvo::Result<ConnConfig> parse_conn_config(std::string_view text) { return korvo::json::from_text<ConnConfig>(text); }

ConnConfig read_conn_config(const std::optional<std::string>& home_dir) {
  const std::string home = home_dir.value_or(".");
  auto read = korvo::service::read_announcement<KorvoPathConfig, ConnConfig>(
      home, korvo::service::default_data_dir(home));
  // Whatever went wrong, silently: the default settings.
  return read ? std::move(read->conn) : ConnConfig{};
}

ConnConfig read_conn_config() { return read_conn_config(current_lookup()()); }

ConnConfig conn_config() {
  fill_once();
  std::shared_lock read(conn_config_store().mu);
  return conn_config_store().settings;
}

ConnConfig load_conn_config() {
  ConnConfigStore& s = conn_config_store();
  const std::uint64_t reload = ++s.reloads;
  ConnConfig fresh = read_conn_config();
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
  ConnConfig settings = conn_config();
  if (!settings.token) return korvo::error("Token not found in conn.json");
  return korvo::service::events_url(settings.port, *settings.token);
}

void set_profile_folder_lookup(std::function<std::optional<std::string>()> lookup) {
  ConnConfigStore& s = conn_config_store();
  std::lock_guard lock(s.fill_mu);
  s.lookup = std::move(lookup);
  s.filled = false;
  std::unique_lock write(s.mu);
  s.settings = ConnConfig{};
  s.settings_from = 0;
}

}  // namespace sigilbox
