#include "tests/cimtuner/tests/cimtuner_fixture.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_tree_paths.h"
#include "platform/os/registry.h"
#include "provider_config/tests/read_file.h"
#include "platform/os/service.h"

namespace cimtuner_e2e {

using test_support::ChildProcess;

namespace {
const std::string kCimtuner = LUMIVANE_BINARY_DIR "/bin/Cimtuner";
const std::string kNamespaces = LUMIVANE_SOURCE_DIR "/resources/cim_provider/cimserver_namespaces.conf";
const std::string kWbemcli = "/usr/bin/wbemcli";
}  // namespace

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void CimtunerTest::SetUp() {
  std::filesystem::create_directory(folder_.Path("home"));
  setenv(os::kRegistryFolderVariable, folder_.Path("registry").c_str(), 1);
  setenv(os::kServicesFolderVariable, folder_.Path("services").c_str(), 1);
  setenv("PEGASUS_HOME", folder_.Path("home").c_str(), 1);
}

void CimtunerTest::TearDown() {
  os::ServiceStatus status;
  if (os::QueryServiceStatus(kServiceName, &status) == os::kErrorSuccess &&
      status.state != os::ServiceState::kStopped) {
    os::StopService(kServiceName);
  }
  unsetenv(os::kRegistryFolderVariable);
  unsetenv(os::kServicesFolderVariable);
  unsetenv("PEGASUS_HOME");
}

ChildProcess::RunResult CimtunerTest::Cimtuner(const std::vector<std::string>& arguments, const std::string& input) {
  ChildProcess::RunResult result = ChildProcess::Run(kCimtuner, arguments, input);
  EXPECT_EQ(result.error, "");
  return result;
}

void CimtunerTest::PrepareCimServerHome() {
  std::filesystem::copy_file(kNamespaces, Home("cimserver_namespaces.conf"),
                             std::filesystem::copy_options::overwrite_existing);
  const ChildProcess::RunResult added = ChildProcess::Run(
      kServer, {"--home", folder_.Path("home"), "--add-user", kCimUser}, std::string(kCimPassword) + "\n");
  ASSERT_EQ(added.exit_status, 0) << added.output;
}

ChildProcess::RunResult CimtunerTest::ClassNames(const std::string& url_base, const std::vector<std::string>& options) {
  std::vector<std::string> arguments = options;
  arguments.push_back("ecn");
  arguments.push_back(url_base + "/root/lumivane");
  return ChildProcess::Run(kWbemcli, arguments);
}

std::optional<std::string> WaitForLineInFile(const std::string& path, const std::string& prefix, std::size_t from,
                                             int timeout_ms) {
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) return std::nullopt;
  inotify_add_watch(watch, std::filesystem::path(path).parent_path().c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::optional<std::string> found;
  while (!found) {
    const std::string text = ReadFile(path);
    if (text.size() > from) {
      for (const std::string& line : LinesOf(text.substr(from))) {
        if (line.rfind(prefix, 0) == 0) {
          found = line;
          break;
        }
      }
    }
    if (found) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd event{watch, POLLIN, 0};
    if (poll(&event, 1, static_cast<int>(left.count())) > 0) {
      char drained[4096];
      while (read(watch, drained, sizeof drained) > 0) {
      }
    }
  }
  close(watch);
  return found;
}

}  // namespace cimtuner_e2e
