// The provider's life in lumivane-cim-server without a storage server to reach and with a CHAP
// login: its log, the passes that report the server missing, the static part of the model that
// stands all the same, and the start and stop of its refresh thread.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "build_tree_paths.h"
#include "tests/cim_provider/tests/provider_fixture.h"
#include "tests/support/file_lines.h"

namespace cim_provider_e2e {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

using ProviderLife = ProviderFixture;

TEST_F(ProviderLife, WithoutAConfigurationEveryPassReportsTheServerMissing) {
  ASSERT_NO_FATAL_FAILURE(StartCimServer());
  size_t at = 0;
  for (int pass = 0; pass < 2; ++pass) {
    at = WaitForLog("Connection to Lumivane Service can't be established.", at);
    at = WaitForLog("Provider: Failed to load data from Lumivane service.", at);
  }
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "interop", "LUMIVANE_RegisteredProfile").output).size(), 2u);
  RunResult systems = Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageSystem");
  EXPECT_EQ(systems.exit_status, 0) << systems.output;
  EXPECT_EQ(systems.output, "");

  // Loading the storage system's provider asks for the thread again, which runs already.
  ASSERT_NO_FATAL_FAILURE(server_->Stop(SIGTERM));
  const std::string log = ReadFile(LogPath());
  EXPECT_NE(log.find("LOG_ENTER: resource("), std::string::npos) << "traced until the configured level applies";
  EXPECT_NE(log.find("Resource::StartRefreshThread failed. RefreshThread already started before."), std::string::npos);
  EXPECT_NE(log.find("ConnectToServer: LumivaneX Error: "), std::string::npos) << log;
  EXPECT_NE(log.find("The IP address is empty."), std::string::npos) << log;
  // The unload stops the thread at once, in its pause between passes.
  const std::string output = server_->output();
  EXPECT_NE(output.find("Waiting until refresh thread will be stopped"), std::string::npos) << output;
  EXPECT_NE(output.find("Refresh thread was successfuly stopped."), std::string::npos) << output;
  EXPECT_EQ(log.find("Stopping Refresh thread failed."), std::string::npos);
}

TEST_F(ProviderLife, WithoutABasicConnectionThePassesLogInWithChap) {
  ASSERT_NO_FATAL_FAILURE(StartStorageService());
  ASSERT_NO_FATAL_FAILURE(WriteConfiguration("chap-node", 3, false));
  ASSERT_NO_FATAL_FAILURE(StartCimServer());
  WaitForPass(0);
  const std::vector<std::string> systems =
      test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageSystem").output);
  ASSERT_EQ(systems.size(), 1u);
  EXPECT_NE(systems[0].find("Name=\"chap-node\""), std::string::npos) << systems[0];
  EXPECT_EQ(ReadFile(LogPath()).find("LumivaneX Error"), std::string::npos);
}

TEST_F(ProviderLife, AServiceThatGoesAwayAndComesBackEmptiesAndRefillsTheModel) {
  ASSERT_NO_FATAL_FAILURE(StartStorageService());
  ASSERT_NO_FATAL_FAILURE(WriteConfiguration("gone-node", 3, true));
  ASSERT_NO_FATAL_FAILURE(StartCimServer());
  size_t at = WaitForPass(0);
  auto systems = [&] { return test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageSystem").output); };
  EXPECT_EQ(systems().size(), 1u);

  service_.Stop(SIGKILL);
  at = WaitForLog("Connection to Lumivane Service can't be established.", at);
  at = WaitForPass(at);
  EXPECT_TRUE(systems().empty()) << "a pass that cannot reach the server leaves only the static part";
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "interop", "LUMIVANE_RegisteredProfile").output).size(), 2u);

  // The service on the same port again: the next passes find it.
  std::string error;
  ASSERT_TRUE(service_.Start(LUMIVANE_BINARY_DIR "/bin/lumivane-storage-service",
                             {"--data", data_.path(), "--listen", "127.0.0.1", "--control-port",
                              std::to_string(control_port_), "--service-port", "0", "--iscsi-port", "0"},
                             &error))
      << error;
  ASSERT_TRUE(service_.WaitForLine("ready ", kWaitMs)) << service_.output();
  at = WaitForLog("LOG_EXIT: storage_system(", at);
  WaitForPass(at);
  EXPECT_EQ(systems().size(), 1u);
}

// The server loads the module, whose refresh thread starts at once, and then fails to listen on
// a port that is taken: it must end with its error. Unloading the module there, while the
// thread's first moments still need the loader's lock, once waited for the thread for ever.
TEST_F(ProviderLife, AServerThatCannotListenAfterLoadingTheModuleEndsWithItsError) {
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(taken, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);

  ChildProcess server;
  std::string error;
  ASSERT_TRUE(server.Start(LUMIVANE_BINARY_DIR "/bin/lumivane-cim-server",
                           {"--home", home_.path(), "--module", LUMIVANE_BINARY_DIR "/lib/LumivaneProvider.so",
                            "--http-port", std::to_string(ntohs(address.sin_port)), "--https-port", "0"},
                           &error))
      << error;
  const std::optional<int> status = server.WaitForExit(kWaitMs);
  close(taken);
  ASSERT_TRUE(status) << "the server hangs in the unload:\n" << server.output();
  EXPECT_NE(*status, 0) << server.output();
  EXPECT_NE(server.output().find("Refresh thread was successfuly stopped."), std::string::npos) << server.output();
}

}  // namespace
}  // namespace cim_provider_e2e
