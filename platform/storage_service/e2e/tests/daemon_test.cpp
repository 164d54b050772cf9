// The daemon's outward behaviour: its command line, its ready and demo lines, a clean stop on
// SIGTERM and SIGINT, its state kept across restarts, and clear failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/os/net.h"
#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/wire/discovery/lan_discovery_datagram.h"
#include "tests/support/stopping_line.h"

namespace storage_service::e2e {
namespace {

// The first line a control port sends to a new connection.
std::string ReadGreeting(uint16_t port) {
  // Returns all that arrived up to the chunk holding the first newline, line end included. A
  // failed connection gives "", and the receive timeout keeps a silent port from hanging the test.
  os::Socket socket;
  if (socket.Create(os::SocketKind::kStream) != os::kErrorSuccess) return "";
  socket.SetReceiveTimeout(10000);
  if (socket.Connect(*os::ParseIpv4("127.0.0.1"), port) != os::kErrorSuccess) return "";
  std::string received;
  char buffer[256];
  while (received.find('\n') == std::string::npos) {
    const long count = socket.Receive(buffer, sizeof buffer);
    if (count <= 0) break;
    received.append(buffer, static_cast<size_t>(count));
  }
  return received;
}

// The log line in which the service says who stopped it.
std::string StopCause(const std::string& data_folder) {
  // The whole log is read at each call, and a log that cannot be opened counts as empty text.
  std::ifstream log(data_folder + "/logs/service.log");
  return test_support::StoppingLineIn(std::string(std::istreambuf_iterator<char>(log), {}));
}

TEST(DaemonTest, PrintsReadyAndDemoLinesAndStopsCleanly) {
  // The folder is declared before the daemon, so it is destroyed after it: a daemon still running
  // when an assertion fails is killed before its files are removed.
  TemporaryFolder folder;
  DaemonProcess daemon;
  std::string error;
  ASSERT_TRUE(daemon.Start(LoopbackArguments(folder.path(), {"--demo-image", "8"}), &error)) << error;
  // The match results point into this string, so it has to be a named variable that outlives them.
  // The pattern refuses a port of 0, because the arguments ask for 0 and the line has to name the
  // ports really in use.
  const std::string ready = daemon.WaitForLine("ready ");
  std::smatch ports;
  ASSERT_TRUE(std::regex_match(
      ready, ports, std::regex("ready control=([1-9][0-9]*) service=([1-9][0-9]*) iscsi=[1-9][0-9]*")))
      << ready;
  // Both control ports are served: each greets a new connection first.
  for (const std::string& port : {ports[1].str(), ports[2].str()}) {
    EXPECT_EQ(ReadGreeting(static_cast<uint16_t>(std::stoi(port))).rfind("200 ", 0), 0u) << port;
  }
  // WaitForLine drops the lines it passes over, so the demo line can be awaited only after the
  // ready line that precedes it.
  EXPECT_EQ(daemon.WaitForLine("demo "), "demo target=iqn.2026-12.local.lumivane:demo lun=0");
  // Terminate also reads the output to its end, which is why the search for the closing message
  // comes after it.
  EXPECT_EQ(daemon.Terminate(), 0) << daemon.output();
  EXPECT_NE(daemon.output().find("stopped"), std::string::npos) << daemon.output();
  EXPECT_TRUE(StopCause(folder.path()).starts_with(test_support::StoppingLineFromHere("SIGTERM")))
      << StopCause(folder.path());
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "/volumes/C/demo.img"));
  EXPECT_EQ(std::filesystem::file_size(folder.path() + "/volumes/C/demo.img"), 8u << 20);
}

TEST(DaemonTest, KeepsItsDataAcrossRestartsAndStopsOnInterrupt) {
  TemporaryFolder folder;
  const std::string target = "iqn.2026-12.local.lumivane:demo";
  // The bytes are not zero, so an image created anew or filled with zeros could not pass for the
  // one written here.
  const std::vector<uint8_t> block(512, 0x42);
  std::string error;
  {
    // Leaving this block closes the session first and then kills the daemon with SIGKILL through
    // its destructor. The block written has to survive without a clean stop.
    DaemonProcess daemon;
    const uint16_t port = daemon.StartReady(LoopbackArguments(folder.path(), {"--demo-image", "8"}), &error);
    ASSERT_NE(port, 0) << error;
    IscsiSession session;
    ASSERT_TRUE(session.Connect(port, target, "iqn.2026-12.local.lumivane:test", &error)) << error;
    ASSERT_TRUE(session.Write(10, block));
  }
  // Without --demo-image the device and its target come from the configuration; a larger
  // size asked for later grows the image and keeps its data.
  DaemonProcess daemon;
  // The same folder is used with 16 MiB in place of 8, so this start finds an existing image that
  // is too small.
  const uint16_t port = daemon.StartReady(LoopbackArguments(folder.path(), {"--demo-image", "16"}), &error);
  ASSERT_NE(port, 0) << error;
  {
    IscsiSession session;
    ASSERT_TRUE(session.Connect(port, target, "iqn.2026-12.local.lumivane:test", &error)) << error;
    std::vector<uint8_t> read;
    ASSERT_TRUE(session.Read(10, 512, &read));
    EXPECT_EQ(read, block);
    // A MiB holds 2048 blocks of 512 bytes, so this reads block 32767, the last one of 16 MiB; an
    // image still at 8 MiB would end at block 16383.
    ASSERT_TRUE(session.Read(16 * 2048 - 1, 512, &read)) << "the image did not grow";
  }
  EXPECT_EQ(std::filesystem::file_size(folder.path() + "/volumes/C/demo.img"), 16u << 20);
  // SIGINT (Ctrl-C) stops the daemon as cleanly as SIGTERM.
  EXPECT_EQ(daemon.Stop(SIGINT), 0) << daemon.output();
  EXPECT_NE(daemon.output().find("stopped"), std::string::npos) << daemon.output();
  EXPECT_TRUE(StopCause(folder.path()).starts_with(test_support::StoppingLineFromHere("SIGINT")))
      << StopCause(folder.path());
}

TEST(DaemonTest, AnswersLanDiscoveryOnlyWithItsDiscoveryPort) {
  TemporaryFolder folder;
  DaemonProcess daemon;
  std::string error;
  // Port 0 lets the system choose, and the discovery line printed after the ready line tells the
  // test which port to ask.
  ASSERT_TRUE(daemon.Start(LoopbackArguments(folder.path(), {"--discovery-port", "0"}), &error)) << error;
  std::smatch ready;
  const std::string readyLine = daemon.WaitForLine("ready ");
  ASSERT_TRUE(std::regex_search(readyLine, ready, std::regex("control=([0-9]+)"))) << readyLine;
  std::smatch port;
  const std::string discoveryLine = daemon.WaitForLine("discovery ");
  ASSERT_TRUE(std::regex_match(discoveryLine, port, std::regex("discovery port=([1-9][0-9]*)")))
      << discoveryLine;

  const os::Ipv4Address loopback = *os::ParseIpv4("127.0.0.1");
  os::Socket client;
  ASSERT_EQ(client.Create(os::SocketKind::kDatagram), os::kErrorSuccess);
  // Binding to port 0 gives the client a loopback address and port of its own to which the reply
  // can come back.
  ASSERT_EQ(client.Bind(loopback, 0), os::kErrorSuccess);
  const auto request = lan_discovery::EncodeRequest();
  ASSERT_EQ(client.SendTo(request.data(), request.size(), loopback,
                          static_cast<uint16_t>(std::stoi(port[1].str()))),
            12);
  // Waiting first makes a missing reply fail the test, where a receive call could block.
  ASSERT_EQ(client.WaitReadable(10000), os::ReadWait::kReadable);
  uint8_t buffer[2048];
  os::Ipv4Address sender = 0;
  const long count = client.ReceiveFrom(buffer, sizeof buffer, &sender, nullptr);
  ASSERT_GT(count, 0);
  const auto reply = lan_discovery::DecodeReply(buffer, static_cast<size_t>(count));
  ASSERT_TRUE(reply);
  EXPECT_EQ(sender, loopback) << "the reply leaves from the listen address";
  EXPECT_EQ(reply->controlPort, std::stoi(ready[1].str()));
  // The greeting starts with a three-digit code; substr(3) drops the code but keeps the space
  // after it, and the identification has to match from that space on.
  EXPECT_EQ(ReadGreeting(reply->controlPort).substr(3).rfind(reply->identification, 0), 0u)
      << reply->identification;
  EXPECT_EQ(daemon.Terminate(), 0) << daemon.output();

  // The first daemon has ended, so its folder can be used again, this time without the discovery
  // option. The search for the word runs after Terminate and so covers everything the daemon
  // printed.
  DaemonProcess silent;
  ASSERT_NE(silent.StartReady(LoopbackArguments(folder.path()), &error), 0) << error;
  EXPECT_EQ(silent.Terminate(), 0);
  EXPECT_EQ(silent.output().find("discovery"), std::string::npos) << silent.output();
}

TEST(DaemonTest, RefusesBadCommandLinesNamingTheOption) {
  // Each message is a part of the expected output, not the whole. The values stand at the edges of
  // what is accepted: 70000 is above 65535, 0 is below a minimum of 1, and "250ms" begins with a
  // valid number but has text after it.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, "option --data is required"},
      {{"--data", "relative/dir"}, "absolute folder, not 'relative/dir'"},
      {{"--data", "/tmp/x", "--iscsi-port", "70000"}, "--iscsi-port takes a port from 0 to 65535, not '70000'"},
      {{"--data", "/tmp/x", "--discovery-port", "-1"}, "--discovery-port takes a port from 0 to 65535, not '-1'"},
      {{"--data", "/tmp/x", "--listen", "localhost"}, "--listen takes a numeric IPv4 address"},
      {{"--data", "/tmp/x", "--demo-image", "0"}, "--demo-image takes a size in MiB from 1"},
      {{"--data", "/tmp/x", "--scsi-send-timeout", "0"}, "--scsi-send-timeout takes a number from 1 to 1000000, not '0'"},
      {{"--data", "/tmp/x", "--initiator-retry-limit", "250ms"},
       "--initiator-retry-limit takes a number from 1 to 1000000, not '250ms'"},
      {{"--data", "/tmp/x", "--bogus", "1"}, "unknown option '--bogus'"},
      {{"--data"}, "option --data needs a value"},
  };
  for (const Case& c : cases) {
    DaemonProcess daemon;
    std::string error;
    // Starting succeeds even for a bad command line, because the daemon itself refuses it after
    // the spawn. The refusal shows in its exit status: 2 here, against 1 for the failures of a
    // well-formed command line in the next test.
    ASSERT_TRUE(daemon.Start(c.arguments, &error)) << error;
    EXPECT_EQ(daemon.Wait(), 2) << daemon.output();
    EXPECT_NE(daemon.output().find(c.message), std::string::npos) << daemon.output();
  }
}

TEST(DaemonTest, ReportsAPortInUseAndAnUnusableDataFolder) {
  TemporaryFolder first_folder, second_folder;
  DaemonProcess first;
  std::string error;
  // The first daemon takes a port the system chose and stays up, so the port is certain to be in
  // use when the second asks for it. The second has a folder of its own, which leaves the port as
  // the only conflict.
  const uint16_t port = first.StartReady(LoopbackArguments(first_folder.path()), &error);
  ASSERT_NE(port, 0) << error;
  DaemonProcess second;
  ASSERT_TRUE(second.Start({"--data", second_folder.path(), "--listen", "127.0.0.1", "--control-port",
                            "0", "--service-port", "0", "--iscsi-port", std::to_string(port)},
                           &error));
  EXPECT_EQ(second.Wait(), 1) << second.output();
  EXPECT_NE(second.output().find(std::to_string(port)), std::string::npos) << second.output();

  // A file where the data folder should be.
  const std::string blocked = first_folder.path() + "/not-a-folder";
  // The path is absolute, so it passes the command-line check and fails only when the folder is to
  // be used, with status 1 and not 2.
  std::ofstream(blocked).put('x');
  DaemonProcess third;
  ASSERT_TRUE(third.Start(LoopbackArguments(blocked), &error));
  EXPECT_EQ(third.Wait(), 1) << third.output();
  EXPECT_NE(third.output().find(blocked), std::string::npos) << third.output();
  // The first daemon has run through both failures and still has to stop cleanly.
  EXPECT_EQ(first.Terminate(), 0);
}

}  // namespace
}  // namespace storage_service::e2e
