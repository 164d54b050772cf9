/*
 * Runs the server and wbemcli as child processes and hands back their exit status, output and
 * error.
 */
#include "tests/support/cim_server.h"

#include <filesystem>

#include "build_tree_paths.h"

namespace test_support {

namespace {
const std::string kServer = LUMIVANE_BINARY_DIR "/bin/lumivane-cim-server";
const std::string kNamespaces = LUMIVANE_SOURCE_DIR "/resources/cim_provider/cimserver_namespaces.conf";
const std::string kWbemcli = "/usr/bin/wbemcli";
}  // namespace

ChildProcess::RunResult PrepareCimServerHome(const std::string& home, const std::string& user,
                                             const std::string& password) {
  // Throws when the copy fails, before the server runs; overwriting lets a home be prepared again.
  std::filesystem::copy_file(kNamespaces, home + "/cimserver_namespaces.conf",
                             std::filesystem::copy_options::overwrite_existing);
  // The password travels on standard input, ended by a newline, and so stays out of the argument
  // list.
  return ChildProcess::Run(kServer, {"--home", home, "--add-user", user}, password + "\n");
}

ChildProcess::RunResult CimClassNames(const std::string& url_base, const std::vector<std::string>& options) {
  std::vector<std::string> arguments = options;
  arguments.push_back("ecn");
  arguments.push_back(url_base + "/root/lumivane");
  return ChildProcess::Run(kWbemcli, arguments);
}

}  // namespace test_support
