// The console's cost of one full refresh of every server it shows, as the periodic refresh task
// runs it (every server of the tree refreshed whole, from the replies to the model and the tree),
// over 50 connected servers of 200 image-file devices each. The servers run in a child process:
// scripted peers answering with the replies recorded from a real node, or with --real N real
// nodes. Prints the bench process's CPU seconds (user plus system) and wall seconds per refresh.
//
//   bench_console_refresh [--servers N] [--devices N] [--runs N] [--real N] [--serve]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/console_refresh/refresh_servers.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/scheduler/host_tasks/host_tasks.h"
#include "console/controller/snapin_item.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/option_reader.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "tests/support/child_process.h"

namespace {

constexpr const char* kPeerPassword = "scripted-pw";  // the scripted peers' login

struct Options {
  std::size_t servers = 50;
  std::size_t devices = 200;
  std::size_t runs = 5;
  std::size_t real = 0;  // real nodes instead of scripted peers
  bool serve = false;    // the child's part
};

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::string ValueAfter(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  return line.substr(start, line.find(' ', start) - start);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The tree's root: the servers, outside any group.
class ServerList : public SnapinItem {
 public:
  ServerList() : SnapinItem(kServersRoot, {}, {}, {}) {}
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& list, int) const override {
    list.insert(list.end(), servers.begin(), servers.end());
    return static_cast<int>(list.size());
  }
  std::vector<SharedPtr<SnapinItem>> servers;
};

class ServerItem : public SnapinItem {
 public:
  explicit ServerItem(const SharedPtr<Connection>& connection)
      : SnapinItem(kServer, connection, {}, {}) {}
};

// The main window and its views, the tree holding the servers.
class Views : public ViewRecorder {
 public:
  SharedPtr<SnapinItem> GetRootItem() const override { return root; }
  SharedPtr<SnapinItem> root;
};

int Run(const Options& options, const char* program) {
  // Scripted peers share one child; real nodes need one each (a process loads a device plug-in
  // once).
  const std::size_t children = options.real != 0 ? options.real : 1;
  std::vector<std::unique_ptr<test_support::ChildProcess>> servers;
  std::vector<std::string> ports;
  std::vector<std::string> folders;
  for (std::size_t child = 0; child < children; ++child) {
    std::vector<std::string> arguments = {
        "--serve", "--servers", std::to_string(options.real != 0 ? 1 : options.servers),
        "--devices", std::to_string(options.devices)};
    if (options.real != 0) arguments.insert(arguments.end(), {"--real", "1"});
    servers.push_back(std::make_unique<test_support::ChildProcess>());
    std::string error;
    if (!servers.back()->Start(program, arguments, &error,
                               test_support::ChildProcess::Input::kPipe)) {
      std::cerr << error << std::endl;
      return 1;
    }
    const auto ready = servers.back()->WaitForLine("servers ", 30 * 60 * 1000);
    if (!ready) {
      std::cerr << "the servers did not come up:\n" << servers.back()->output() << std::endl;
      return 1;
    }
    for (const std::string& port : Split(ValueAfter(*ready, "ports="))) ports.push_back(port);
    for (const std::string& folder : Split(ValueAfter(*ready, "folders="))) {
      folders.push_back(folder);
    }
  }

  console_refresh_bench::SetUpConsole();
  LumivaneFacade::Initialise(Profile::kConsole);
  auto* root = new ServerList();
  Views views;
  views.root = SharedPtr<SnapinItem>(root);
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const HostID host("127.0.0.1", ports[i]);
    const std::string password = options.real != 0
                                     ? storage_service::testing::ReadControlPassword(folders.at(i))
                                     : kPeerPassword;
    CLVResponse response;
    if (LumivaneFacade::Login(host, &response, "root", password) != 0 || !response.IsOK()) {
      std::cerr << "no login on " << host.GetValueText() << std::endl;
      return 1;
    }
    GetConnectionsStorage().AddConnection(host, {}, "root", {}, false);
    GetConnectionsStorage().SetConnectionState(host, Connection::kConnected, "", "");
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(host);
    connection->LoadServerEvents();  // as after a login
    root->servers.push_back(SharedPtr<SnapinItem>(new ServerItem(connection)));
  }

  ConsoleFrontController controller;
  SetFrontController(&controller);
  controller.SetMainFrame(&views);
  RefreshHostTask task(
      SharedPtr<SchedulerTimeObject>(new SchedulerTimeObject(RefreshHostTask::kPeriodSeconds)));
  std::vector<double> cpu;
  std::vector<double> wall;
  std::size_t whole = 0;
  for (std::size_t run = 0; run <= options.runs; ++run) {
    views.Clear();
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    task.Run();
    const double cpuSpent = CpuSeconds() - cpuBefore;
    const double wallSpent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    whole = views.Count("UpdateHostItem");
    if (run == 0) continue;  // the first run fills the model for the first time
    cpu.push_back(cpuSpent);
    wall.push_back(wallSpent);
  }
  controller.SetMainFrame(nullptr);
  SetFrontController(nullptr);
  LumivaneFacade::Shutdown();
  for (const auto& child : servers) {
    child->CloseInput();
    child->WaitForExit(60000);
  }

  std::sort(cpu.begin(), cpu.end());
  std::sort(wall.begin(), wall.end());
  const std::size_t middle = cpu.size() / 2;
  std::printf("servers=%zu devices=%zu source=%s runs=%zu refreshed_whole=%zu\n", ports.size(),
              options.devices, options.real != 0 ? "real nodes" : "recorded replies", cpu.size(),
              whole);
  std::printf("cpu_seconds_per_full_refresh median=%.3f min=%.3f max=%.3f (target < 1)\n",
              cpu[middle], cpu.front(), cpu.back());
  std::printf("wall_seconds_per_full_refresh median=%.3f min=%.3f max=%.3f\n", wall[middle],
              wall.front(), wall.back());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  os::OptionReader reader("bench_console_refresh");
  reader.Option("--servers", os::NumberValue<std::size_t>(&options.servers, 1, 1000), "connected servers");
  reader.Option("--devices", os::NumberValue<std::size_t>(&options.devices, 0, 100000), "image-file devices of each");
  reader.Option("--runs", os::NumberValue<std::size_t>(&options.runs, 1, 1000), "full refreshes measured");
  reader.Option("--real", os::NumberValue<std::size_t>(&options.real, 0, 64),
                "real storage nodes instead of scripted peers, one server each");
  reader.Flag("--serve", &options.serve, "the child's part: serve the servers");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  if (options.serve) {
    return console_refresh_bench::ServeServers(options.servers, options.devices, options.real != 0);
  }
  return Run(options, std::filesystem::read_symlink("/proc/self/exe").string().c_str());
}
