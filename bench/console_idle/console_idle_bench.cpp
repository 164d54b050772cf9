// The console's own CPU while nobody touches it: two storage nodes on loopback (tests/support
// StorageNodes, real daemons), the console program in its window under the offscreen platform
// with both servers saved to connect at start, and once it holds a control connection to each,
// its CPU seconds (user plus system, every thread) over a quiet minute, read from /proc, with the
// machine's load averages at the start and at the end (other work on the machine shares the
// cores, and the figure is only worth what the load lets it be).
//
//   bench_console_idle [--seconds N] [--settle N]
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "tests/support/child_process.h"
#include "tests/support/storage_nodes.h"
#include "tests/support/temporary_folder.h"

namespace {

using test_support::StorageNodes;

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// User plus system seconds of the process and all its threads.
double CpuSecondsOf(pid_t pid) {
  const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(end + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // After the name: state (3) ... utime is field 14, stime 15.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) utime = std::stoull(field);
    if (index == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string LoadAverage() {
  std::string text = ReadWhole("/proc/loadavg");
  std::istringstream fields(text);
  std::string one, five, fifteen;
  fields >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// "AABBCCDD:PPPP" as /proc/net/tcp writes an IPv4 endpoint (the address in the kernel's byte
// order, the port in hex).
std::string ProcEndpoint(const std::string& address, uint16_t port) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X:%04X", d, c, b, a, port);
  return text;
}

// Whether some connection to `endpoint` is established (state 01).
bool Established(const std::string& endpoint) {
  std::istringstream lines(ReadWhole("/proc/net/tcp"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    if (fields >> slot >> local >> remote >> state && remote == endpoint && state == "01") return true;
  }
  return false;
}

std::string PasswordOf(const test_support::StorageNode& node) {
  std::string password = ReadWhole(node.data_folder + "/control_password");
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  return password;
}

// What an administrator's first login to a new server settles once (the console asks for the
// folder of new storage pools while a server has none): each node gets one, so the console's
// start-up asks nothing.
bool SetPoolFolders(StorageNodes& nodes) {
  CLVConnectTransformTo::LoadTable();
  LumivaneFacade::Initialise(Profile::kConsole);
  bool set = true;
  for (size_t n = 1; n <= nodes.count() && set; ++n) {
    const test_support::StorageNode& node = nodes.node(n);
    const HostID host(node.address, std::to_string(node.control_port));
    CLVResponse login, option;
    set = LumivaneFacade::Login(host, &login, "root", PasswordOf(node)) == 0 && login.IsOK() &&
          LumivaneFacade::SetSrvOptionsParam(host, &option, "DefaultStoragePoolPath", "C:\\images", 0) == 0 &&
          option.IsSucceeded();
    if (!set) std::cerr << "node " << n << ": " << login.GetDescription() << " " << option.GetDescription() << "\n";
  }
  LumivaneFacade::Shutdown();
  return set;
}

// The console's configuration as its own model writes it: both servers saved with the login
// that works there, to be connected at start.
bool SaveServers(StorageNodes& nodes) {
  ConnectionsStorage& store = GetConnectionsStorage();
  for (size_t n = 1; n <= nodes.count(); ++n) {
    const test_support::StorageNode& node = nodes.node(n);
    const HostID host(node.address, std::to_string(node.control_port));
    if (!store.AddConnection(host, {}, "root", {}, true)) return false;
    const SharedPtr<Connection> connection = store.FindConnection(host);
    if (connection.Get() == nullptr) return false;
    connection->SetLastLogin("root", PasswordOf(node));
    connection->SetAutoconnect(true);
  }
  return GetConfigurationManager().SaveConfiguration();
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  int settle = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if ((name != "--seconds" && name != "--settle") || value < 0) {
      std::cerr << "usage: bench_console_idle [--seconds N] [--settle N]\n";
      return 2;
    }
    (name == "--seconds" ? seconds : settle) = value;
  }

  test_support::TemporaryFolder home("console-idle-home");
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  test_support::NodeOptions nodeOptions;
  nodeOptions.demo_image_mib = 16;
  StorageNodes nodes(2, nodeOptions);
  std::string error;
  if (!nodes.StartAll(&error)) {
    std::cerr << "bench_console_idle: the nodes: " << error << "\n";
    return 1;
  }
  if (!SetPoolFolders(nodes)) {
    std::cerr << "bench_console_idle: the nodes' storage pool folder could not be set\n";
    return 1;
  }
  if (!SaveServers(nodes)) {
    std::cerr << "bench_console_idle: the console's configuration could not be written in " << home.path() << "\n";
    return 1;
  }
  test_support::ChildProcess console;
  if (!console.Start(LUMIVANE_BINARY_DIR "/bin/LumivaneManagementConsole", {"/NoTray"}, &error)) {
    std::cerr << "bench_console_idle: " << error << "\n";
    return 1;
  }
  // Logged in to both: a control connection to each node stands.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto connected = [&] {
    for (size_t n = 1; n <= nodes.count(); ++n) {
      if (!Established(ProcEndpoint(nodes.node(n).address, nodes.node(n).control_port))) return false;
    }
    return true;
  };
  while (!connected()) {
    if (std::chrono::steady_clock::now() > deadline || !console.IsRunning()) {
      std::cerr << "bench_console_idle: the console did not connect to both servers within 60 s\n"
                << console.output() << "\nits configuration:\n"
                << ReadWhole(GetConfigurationManager().GetUserConfigurationFolder() + ConfigurationManager::kConfigurationFileName);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The start-up's own work (first refreshes, the first drawing) ends before the quiet minute.
  std::this_thread::sleep_for(std::chrono::seconds(settle));
  const std::string loadBefore = LoadAverage();
  const double before = CpuSecondsOf(console.pid());
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double after = CpuSecondsOf(console.pid());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string loadAfter = LoadAverage();
  const bool stillConnected = connected();
  console.Stop(SIGTERM);
  std::printf("console idle, 2 servers connected: %.2f CPU s over %.1f s (%.1f %% of a core)%s\n", after - before, wall,
              100.0 * (after - before) / wall, stillConnected ? "" : " (a connection was lost meanwhile)");
  std::printf("load average (1, 5, 15 min): %s at the start, %s at the end; %ld cores\n", loadBefore.c_str(),
              loadAfter.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  return 0;
}
