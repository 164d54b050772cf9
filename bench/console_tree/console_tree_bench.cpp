// The navigation tree over one connected server of N targets, each with one image-file device,
// in a real window under the offscreen platform: the first build of the tree, a rebuild of the
// same rows (a refresh that changed nothing), and the server's rebuild after its lists came
// back with one target fewer and one more (a refresh that changed a little). Prints one line
// per N with the milliseconds of each step.
//
//   bench_console_tree [N...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/console_images.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The server's two list replies: targets first..first+count-1 with a device each.
void SetLists(Connection& connection, int first, int count) {
  std::string targets = "<response>";
  std::string devices = "<response>";
  for (int i = first; i < first + count; ++i) {
    const std::string target = "iqn.2026-12.local.lumivane:target" + std::to_string(i);
    targets.append("<Target><TargetName>").append(target).append("</TargetName><TargetAlias>alias")
        .append(std::to_string(i)).append("</TargetAlias></Target>");
    devices.append("<Device><DeviceName>disk").append(std::to_string(i))
        .append("</DeviceName><DeviceType>Vorlanset</DeviceType><TargetName>").append(target)
        .append("</TargetName><state>0</state></Device>");
  }
  connection.SetTargets(targets + "</response>");
  connection.SetDevices(devices + "</response>");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {250, 500, 1000, 1500, 2000, 4000};
  ui::testing::TestApplication();
  UseConsoleThemeIcons();
  model_testing::ScopedConfigHome home;
  GetLocalizationManager().SetLanguage("en-us");
  GetLumivaneProductsRegistry().LoadProducts();
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "1", {}, "Image", false)), 11111);
  std::printf("%8s %12s %12s %12s %8s\n", "targets", "build ms", "rebuild ms", "update ms", "rows");
  for (const int size : sizes) {
    model_testing::ScopedConfigHome::ResetStores();
    ui::Window frame;
    frame.Create(nullptr, 0, "BenchFrame", "Tree", ui::Rect{0, 0, 360, 720}, ui::style::kVisible);
    ConsoleTreeView view;
    view.Create(&frame, 10000, ui::Rect{0, 0, 360, 720});
    SharedPtr<Connection> connection(new Connection(HostID("", "127.0.0.1", "3261"), {}, "", {}, true));
    GetConnectionsStorage().Add(connection);
    GetConnectionsGroupsManager().AddConnectionToGeneralGroup(connection);
    connection->SetIdentificationText("");
    connection->SetState(Connection::kConnected);
    SetLists(*connection, 0, size);

    Clock::time_point start = Clock::now();
    view.OnInitialUpdate();
    view.tree_control().ExpandAll(true);
    const double build = MillisecondsSince(start);
    const int rows = view.tree_control().GetRowCount();
    start = Clock::now();
    view.RefreshTree();
    const double rebuild = MillisecondsSince(start);
    SetLists(*connection, 1, size);
    start = Clock::now();
    view.UpdateServer(connection->GetHostID());
    const double update = MillisecondsSince(start);
    std::printf("%8d %12.1f %12.1f %12.1f %8d\n", size, build, rebuild, update, rows);
    std::fflush(stdout);
  }
  FreeDeviceTypesRegistry();
  return 0;
}
