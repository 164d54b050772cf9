#pragma once

// What the server dialogs' tests share: the console's services over folders of their own (the
// English texts, the product catalogue, the command transform table), scans that reach loopback
// only, and the screenshots' folder.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "console/dialogs/server/lan_discovery_scan.h"
#include "console/model/lumivane_products_registry.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_transform.h"
#include "platform/os/net.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/temporary_folder.h"

namespace server_dialogs_testing {

inline void PrepareConsole() {
  static test_support::TemporaryFolder home("lumivane-server-dialogs");
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  setenv("LUMIVANE_REGISTRY_DIR", home.Path("registry").c_str(), 1);
  ui::testing::TestApplication();
  CLVConnectTransformTo::LoadTable();
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  if (GetLumivaneProductsRegistry().GetProductsCount() == 0) {
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  }
  GetLumivaneProductsRegistry().Localize(nullptr);
}

inline std::uint32_t Address(const char* text) { return *os::ParseIpv4(text); }

// A scan from 127.0.0.1 to the loopback broadcast on `ports`, with the resolver's reverse
// lookup. The window per port is short but leaves a loaded machine time to schedule the
// responders' threads: a reply after it is not listed.
inline DiscoveryScanSources LoopbackSources(std::vector<std::uint16_t> ports,
                                            std::chrono::milliseconds wait = std::chrono::milliseconds(2000)) {
  DiscoveryScanSources sources = DiscoveryScanSources::Defaults();
  sources.localAddresses = [] { return std::vector<std::uint32_t>{Address("127.0.0.1")}; };
  sources.broadcastAddress = Address("127.255.255.255");
  sources.ports = [ports](int) { return ports; };
  sources.waitPerPort = wait;
  return sources;
}

// The answer to a message box: press `button`.
inline ui::testing::TaskDialogAnswer Press(int button) {
  ui::testing::TaskDialogAnswer answer;
  answer.button = button;
  return answer;
}

// Ends a dialog's modal run with IDCANCEL unless something ended it already.
inline void CancelUnlessEnded(ui::Dialog& dialog) {
  if (dialog.IsCreated() && dialog.result() == 0) dialog.EndDialog(ui::id::kCancel);
}

// build/screenshots/dialogs/<name>.png, its folder made on the way.
inline std::string ScreenshotPath(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(LUMIVANE_BINARY_DIR) / "screenshots" / "dialogs" / (name + ".png");
  std::filesystem::create_directories(path.parent_path());
  return path.string();
}

}  // namespace server_dialogs_testing
