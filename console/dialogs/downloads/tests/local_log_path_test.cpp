// Where a downloaded log's copy lies: the kind follows the flag only for an appliance product,
// and a server's name for its log that would lead elsewhere gives no path at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/dialogs/downloads/local_log_path.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/scoped_config_home.h"
#include "foundation/values/host_id/host_id.h"

namespace {

TEST(LocalLogPath, TheKindFollowsTheProductAndUnsafeNamesGiveNoPath) {
  model_testing::ScopedConfigHome home;
  ReleaseLumivaneProductsRegistry();
  ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  const HostID plain("", "127.0.0.5", "3261");
  const HostID appliance("", "127.0.0.6", "3262");
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(plain, {}, "root", {}, false));
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(appliance, {}, "root", {}, false));
  const std::string product = GetLumivaneProductsRegistry().FindProductByName("ZOZ")->GetIdentificationString();
  GetConnectionsStorage().FindConnection(appliance)->SetIdentificationText(
      "200 Lumivane Storage Service v8.0.0.1 (Build 1, " + product + ", Linux)");
  const std::string folder = GetConfigurationManager().GetLogsFolder();

  struct Case {
    const char* name;
    HostID server;
    bool applianceFlag;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"service.log", plain, false, folder + "127.0.0.5-3261-service-service.log"},
      {"service.log", plain, true, folder + "127.0.0.5-3261-service-service.log"},
      {"messages", appliance, true, folder + "127.0.0.6-3262-vsa-messages"},
      {"messages", appliance, false, folder + "127.0.0.6-3262-service-messages"},
      {"*.log", plain, false, folder + "127.0.0.5-3261-service-_.log"},
      {"../service.log", plain, false, std::nullopt},
      {"..\\service.log", plain, false, std::nullopt},
      {"logs/service.log", plain, false, std::nullopt},
      {"C:service.log", plain, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetLocalLogPath(c.name, c.server, c.applianceFlag), c.path) << c.name << " " << c.applianceFlag;
  }
  ReleaseLumivaneProductsRegistry();
}

}  // namespace
