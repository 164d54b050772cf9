// The provider configuration a test writes for the CIM provider module it loads (itself, or in
// a CIM server it starts): the storage service that the provider reaches (on 127.0.0.1 unless
// the settings name another address), logged in as "root". One thread; it uses the configuration singleton of the test's process and leaves
// none behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// A further pool description: its name, its device-type text and its folder (unset: the pool
// folder of the settings; empty: none).
struct ProviderPool {
  std::string name, type;
  std::optional<std::string> path;
  // Further parameters of the description, in order (a mirrored pool's nodes, say).
  std::vector<std::pair<std::string, std::string>> parameters = {};
};

struct ProviderServiceSettings {
  std::string host;  // the storage system's name
  uint16_t port = 0;
  std::string password;
  int log_level = 3;
  bool basic_connection = true;
  std::string pool_folder;  // a Windows path of the service: one pool "gold" of image files there
  std::vector<ProviderPool> more_pools;  // further pools, after "gold"
  std::string address = "127.0.0.1";     // where the storage system is reached
};

// Writes the configuration file at `path`; false when it cannot be saved.
bool WriteProviderConfiguration(const std::string& path, const ProviderServiceSettings& settings);

}  // namespace test_support
