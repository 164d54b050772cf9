// Floods of a mirror node's listeners: idle clients from ten loopback addresses hold as many
// connections to one port of node 1 as they can, taking a new one for each that node 1 closes,
// for as long as the row runs. Meanwhile an administrator logs in to node 1's control port
// promptly, so does a new initiator to its iSCSI port with a write answered, and node 2,
// killed and started again, links with node 1 again.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "control_client/connection/lv_socket.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;
using test_support::StorageNodes;
using namespace std::chrono_literals;

// Idle clients from `sources` addresses of the test's loopback block, `per_source` each, to
// `address`:`port`: all made before the constructor returns (on a port that greets, each
// greeted or closed by then), then kept up on a thread of their own until the flood ends.
class Flood {
 public:
  Flood(const std::string& address, uint16_t port, bool greets, size_t sources, size_t per_source)
      : address_(address), port_(port) {
    for (size_t s = 1; s <= sources; ++s) {
      for (size_t i = 0; i < per_source; ++i) clients_.push_back({StorageNodes::AddressOf(100 + s)});
    }
    Round();
    for (const Client& client : clients_) {
      pollfd answered{client.fd, POLLIN, 0};
      if (greets && client.fd >= 0) ::poll(&answered, 1, 5000);
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~Flood() {
    stop_ = true;
    thread_.join();
  }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

  // Connections the flood has tried so far.
  size_t made() const { return made_.load(); }

 private:
  static int Open(const std::string& from, const std::string& address, uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval wait{0, 200000};  // a full backlog does not hold the flood up
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in source{}, target{};
    source.sin_family = target.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    ::inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    target.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // Reads what the node sent each client (a greeting) and makes a new connection for each that
  // the node closed or refused.
  void Round() {
    for (Client& client : clients_) {
      if (client.fd >= 0) {
        char buffer[512];
        const long got = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
        ::close(client.fd);
      }
      client.fd = Open(client.from, address_, port_);
      ++made_;
      if (stop_) break;
    }
  }

  void Run() {
    while (!stop_) {
      Round();
      std::this_thread::sleep_for(20ms);  // the flood's own pace between its rounds
    }
    for (Client& client : clients_) {
      if (client.fd >= 0) ::close(client.fd);
    }
  }

  struct Client {
    std::string from;
    int fd = -1;
  };
  const std::string address_;
  const uint16_t port_;
  std::vector<Client> clients_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> made_{0};
  std::thread thread_;
};

struct FloodRow {
  const char* port_name;
  uint16_t port;
  bool greets;  // the node speaks first on it
  size_t per_source;  // more than the listener would take without its pool of those not logged in
};

void PrintTo(const FloodRow& row, std::ostream* out) {
  *out << row.port_name << " (" << row.port << "), " << row.per_source << " clients from each of ten sources";
}

class ListenerFloodTest : public ::testing::TestWithParam<FloodRow> {};

// How long a newcomer's login may take behind the flood: not a speed target, but well inside the
// listeners' 15 s login time limit, the least a newcomer would wait without the pool for a flood
// client to be let go.
constexpr auto kPromptLogin = 7500ms;

TEST_P(ListenerFloodTest, TheAdministratorAndANewInitiatorGetInAndARestartedPartnerRelinks) {
  MirrorNodes mirror(2, MirrorNodes::FaultTimes::kShort);
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(16, &error)) << error;
  ASSERT_TRUE(mirror.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error)) << error;

  Flood flood(mirror.nodes().node(1).address, GetParam().port, GetParam().greets, 10, GetParam().per_source);

  const auto started = std::chrono::steady_clock::now();
  std::unique_ptr<CLVSocket> administrator = mirror.Connect(1, &error);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(administrator) << error;
  EXPECT_LT(took, kPromptLogin) << "the administrator's login took "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_NE(MirrorNodes::LineOn(*administrator, "nop").find("200"), std::string::npos);

  // A new initiator logs in and its write is answered, within the same bound.
  const auto client_started = std::chrono::steady_clock::now();
  storage_service::testing::IscsiContext client = SessionTo(mirror, 1, "iqn.2026-12.local.lumivane:flood-client");
  ASSERT_TRUE(client) << "a new initiator found no place";
  std::vector<uint8_t> block = RandomBytes(4096, 132);
  EXPECT_TRUE(WriteThrough(client.get(), 8, block));
  const auto client_took = std::chrono::steady_clock::now() - client_started;
  EXPECT_LT(client_took, kPromptLogin) << "the new initiator's login and write took "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(client_took).count() << " ms";

  mirror.nodes().Kill(2);
  ASSERT_TRUE(mirror.Restart(2, &error)) << error;
  EXPECT_TRUE(mirror.WaitLinked(60s, &error)) << error << NodeLogs(mirror);
  EXPECT_TRUE(mirror.WaitInStep(120s, &error)) << error << NodeLogs(mirror);
  EXPECT_NE(MirrorNodes::LineOn(*administrator, "nop").find("200"), std::string::npos)
      << "the administrator's session kept its place";
  EXPECT_GT(flood.made(), 10 * GetParam().per_source) << "the flood went on";
}

INSTANTIATE_TEST_SUITE_P(Ports, ListenerFloodTest,
                         ::testing::Values(FloodRow{"ServicePort", StorageNodes::kServicePort, true, 30},
                                           FloodRow{"ControlPort", StorageNodes::kControlPort, true, 30},
                                           FloodRow{"IscsiPort", StorageNodes::kIscsiPort, false, 60}),
                         [](const ::testing::TestParamInfo<FloodRow>& row) { return std::string(row.param.port_name); });

}  // namespace
}  // namespace duplane::e2e
