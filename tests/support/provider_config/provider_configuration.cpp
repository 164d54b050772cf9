/*
 * Fills the process-wide configuration singleton from the wanted settings and lets it save itself
 * to the path. The singleton is destroyed first so that earlier settings do not reach the file,
 * and again at the end, whether or not saving worked, so that later code starts afresh.
 */
#include "tests/support/provider_config/provider_configuration.h"

#include <memory>

#include "provider_config/configuration_manager.h"

namespace test_support {

bool WriteProviderConfiguration(const std::string& path, const ProviderServiceSettings& wanted) {
  ConfigurationManager::DestroyInstance();
  ConfigurationManager* configuration = ConfigurationManager::GetInstance();
  configuration->Init(path.c_str());
  configuration->SetLogLevel(wanted.log_level);
  LVStorageSettings& settings = configuration->m_settings;
  settings.SetHost(wanted.host);
  settings.SetIPAddress(wanted.address);
  settings.port = wanted.port;
  settings.BasicConnection = wanted.basic_connection;
  settings.SetLoginName("root");
  settings.SetLoginPassword(wanted.password);
  // Without a pool folder no pool is written at all, not even those in more_pools.
  if (!wanted.pool_folder.empty()) {
    std::vector<ProviderPool> pools = {{"gold", "Image file", std::nullopt}};
    pools.insert(pools.end(), wanted.more_pools.begin(), wanted.more_pools.end());
    for (const ProviderPool& wantedPool : pools) {
      auto pool = std::make_unique<LVStorageConcretePool>();
      pool->SetParameter("name", wantedPool.name);
      // An unset path falls back to the pool folder, as for "gold"; a path set to "" stays empty
      // and leaves the parameter out.
      const std::string path = wantedPool.path.value_or(wanted.pool_folder);
      if (!path.empty()) pool->SetParameter("path", path);
      pool->SetParameter("type", wantedPool.type);
      for (const auto& [key, value] : wantedPool.parameters) pool->SetParameter(key, value);
      settings.AddConcretePool(std::move(pool));
    }
  }
  const bool saved = configuration->SaveConfigFile();
  ConfigurationManager::DestroyInstance();
  return saved;
}

}  // namespace test_support
