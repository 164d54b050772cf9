// The partner channels and their manager against scripted partners, over the user-mode
// initiator library, on the injectable clock: the channel's notifications as its probes succeed
// and fail, the new login after 30 failed probes, a refused login told once, the manager's
// failover and round-robin choices, the repeat of a control command on the next channel, and
// channel ids.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "mirror_plugin/link/partner_channel_manager.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/os/clock.h"

namespace duplane {
namespace {

using testing::CheckCondition;
using testing::Good;
using testing::ScriptedAnswer;

constexpr uint8_t kNotReady = 0x02;

// The partner node's side: every notification the manager forwards.
class RecordingNode final : public HANotificationSink {
 public:
  void AddEventToQueue(const HANotification& notification) override {
    std::lock_guard<std::mutex> hold(lock_);
    received_.push_back(notification);
    changed_.notify_all();
  }
  std::vector<HANotification> Received() {
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
  }
  std::vector<uint32_t> Numbers() {
    std::vector<uint32_t> numbers;
    for (const HANotification& n : Received()) numbers.push_back(n.NotifyNumber);
    return numbers;
  }
  // Returns at the next notification or after `pause`, whichever comes first.
  void AwaitChange(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, pause);
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<HANotification> received_;
};

ScriptedAnswer Answering(uint32_t value) {
  ScriptedAnswer answer = Good();
  answer.data = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return answer;
}

// A relay in front of a partner that passes its first connection's login and then holds back
// everything the partner answers (a partner that hangs right after the login); later
// connections pass whole.
class HangAfterLoginRelay {
 public:
  explicit HangAfterLoginRelay(uint16_t partner_port) : partner_port_(partner_port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    port_ = ListenOnLoopback(listener_);
    if (port_ == 0) return;
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~HangAfterLoginRelay() {
    ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (int socket : sockets_) ::shutdown(socket, SHUT_RDWR);
    }
    for (std::thread& pump : pumps_) pump.join();
    for (int socket : sockets_) ::close(socket);
    ::close(listener_);
  }
  uint16_t port() const { return port_; }
  size_t Connections() const { return connections_; }

 private:
  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
  }
  static bool ReadAll(int socket, uint8_t* data, size_t length) {
    for (size_t done = 0; done < length;) {
      const ssize_t got = ::recv(socket, data + done, length - done, 0);
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }
  static bool WriteAll(int socket, const uint8_t* data, size_t length) {
    return ::send(socket, data, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
  }
  void Accept() {
    for (;;) {
      const int initiator = ::accept(listener_, nullptr, nullptr);
      if (initiator < 0) return;
      const int partner = ::socket(AF_INET, SOCK_STREAM, 0);
      const sockaddr_in address = Loopback(partner_port_);
      if (::connect(partner, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(partner);
        ::close(initiator);
        continue;
      }
      const bool hangs = connections_++ == 0;
      std::lock_guard<std::mutex> hold(lock_);
      sockets_.push_back(initiator);
      sockets_.push_back(partner);
      pumps_.emplace_back([initiator, partner] {
        uint8_t buffer[4096];
        for (ssize_t got; (got = ::recv(initiator, buffer, sizeof buffer, 0)) > 0;) {
          if (!WriteAll(partner, buffer, static_cast<size_t>(got))) break;
        }
      });
      pumps_.emplace_back([initiator, partner, hangs] { Answers(partner, initiator, hangs); });
    }
  }
  // Passes the partner's answers a whole PDU at a time; with `hangs`, none after the login
  // answer that moves the connection to full feature phase.
  static void Answers(int partner, int initiator, bool hangs) {
    bool logged_in = false;
    for (;;) {
      uint8_t header[48];
      if (!ReadAll(partner, header, sizeof header)) return;
      const size_t data = (size_t(header[5]) << 16 | size_t(header[6]) << 8 | header[7]);
      std::vector<uint8_t> rest(size_t(header[4]) * 4 + (data + 3) / 4 * 4);
      if (!ReadAll(partner, rest.data(), rest.size())) return;
      if (hangs && logged_in) continue;
      if (!WriteAll(initiator, header, sizeof header) || !WriteAll(initiator, rest.data(), rest.size()))
        return;
      const bool final_login = (header[0] & 0x3F) == 0x23 && (header[1] & 0x83) == 0x83;
      logged_in = logged_in || final_login;
    }
  }

  uint16_t partner_port_;
  uint16_t port_ = 0;
  int listener_ = -1;
  std::atomic<size_t> connections_{0};
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<int> sockets_;
  std::vector<std::thread> pumps_;
};

class PartnerChannelTest : public ScriptedPartnerTest {
 protected:
  void SetUp() override {
    StartPartner();
    ReachableBothWays(partner_);
    ASSERT_EQ(manager_.Initialize(HA_CHANNEL_TYPE_SYNC, HA_CHANNEL_SWITCHING_POLICY_ROUND_ROBIN, 1,
                                  &node_),
              0u);
  }
  void TearDown() override { manager_.Deinitialize(); }

  // The partner answers the device-ready probe and reports a channel back to this node.
  static void ReachableBothWays(testing::ScriptedPartner& partner) {
    partner.lun().AnswerControl(COMMAND_HA_IS_DEVICE_READY, Good());
    partner.lun().AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, Answering(1));
  }
  CHAPartnerISCSIChannel* Add(uint16_t port, uint32_t priority, const std::string& initiator = "",
                              const CHAPAuthParams& chap = Chap(kChapNone)) {
    return AddTo(manager_, port, priority, initiator, chap);
  }
  CHAPartnerISCSIChannel* AddTo(CHAPartnerISCSIChannelManager& manager, uint16_t port,
                                uint32_t priority, const std::string& initiator = "",
                                const CHAPAuthParams& chap = Chap(kChapNone)) {
    ConnParams connection = PartnerConnection(port);
    if (!initiator.empty()) Put(connection.szInitiatorName, initiator);
    CHAPartnerISCSIChannel* channel = nullptr;
    EXPECT_EQ(manager.AddChannel(kTransportInitiatorLibrary, 1, 0, &connection, &chap, 0, 15,
                                  priority, &channel),
              0u);
    return channel;
  }
  // Moves the clock on while `condition` does not hold; paced by the notifications, so that
  // the channel's requests are answered long before their own 10 s run out.
  template <typename Condition>
  bool Drive(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      clock_.Advance(250);
      node_.AwaitChange(std::chrono::milliseconds(2));
    }
    return true;
  }
  // `secured` started on an ephemeral port, asking for CHAP and answering the device-ready probe.
  static void StartAskingForChap(testing::ScriptedPartner& secured) {
    secured.RequireChap(kChapUser, kChapSecret);
    secured.lun().AnswerControl(COMMAND_HA_IS_DEVICE_READY, Good());
    std::string error;
    ASSERT_TRUE(secured.Start(&error, "127.0.0.1", 0)) << error;
  }
  // A port where nothing listens, standing for a partner portal that cannot be reached; 0 when
  // none could be had.
  static uint16_t DeadPort() {
    testing::ScriptedPartner gone;
    std::string error;
    if (!gone.Start(&error, "127.0.0.1", 0)) return 0;
    const uint16_t port = gone.port();
    gone.Stop();
    return port;
  }
  // Waits in real time with the clock standing: what the polling threads do without a pause.
  template <typename Condition>
  bool Settles(Condition condition) {
    return Eventually(condition);
  }

  os::ManualClock clock_;
  os::ScopedClockOverride use_{clock_};
  RecordingNode node_;
  // The service log caught for a row, installed until the channels are gone.
  testing::FixtureLogger log_;
  CHAPartnerISCSIChannelManager manager_;
};

TEST_F(PartnerChannelTest, NotificationsFollowTheChannelsValidity) {
  CHAPartnerISCSIChannel* channel = Add(partner_.port(), 0);
  ASSERT_NE(channel, nullptr);
  ASSERT_TRUE(Settles([&] { return node_.Numbers().size() == 3; }));
  EXPECT_EQ(node_.Numbers(), (std::vector<uint32_t>{1, 5, 3}));
  EXPECT_TRUE(channel->IsValid());
  EXPECT_TRUE(manager_.IsExistValidConnection());

  partner_.lun().AnswerControl(COMMAND_HA_IS_DEVICE_READY, CheckCondition(kNotReady, 0x04, 0x01));
  ASSERT_TRUE(Drive([&] { return node_.Numbers().size() == 5; }));
  EXPECT_FALSE(channel->IsValid());
  EXPECT_FALSE(channel->IsConnectionToPartnerValid(false));

  ReachableBothWays(partner_);
  ASSERT_TRUE(Drive([&] { return node_.Numbers().size() == 8; }));
  EXPECT_EQ(node_.Numbers(), (std::vector<uint32_t>{1, 5, 3, 2, 4, 1, 5, 3}));
  for (const HANotification& n : node_.Received()) {
    const bool about_manager = n.NotifyNumber == 3 || n.NotifyNumber == 4;
    EXPECT_EQ(n.ulChannelId, about_manager ? 0u : channel->GetID()) << n.NotifyNumber;
    EXPECT_EQ(n.ulChannelManagerId, 1u);
    EXPECT_EQ(n.ulPartnerNodeId, 0u);
  }
}

TEST_F(PartnerChannelTest, TheSecondChannelToBecomeValidCompletesTheManager) {
  testing::ScriptedPartner later;
  std::string error;
  ASSERT_TRUE(later.Start(&error, "127.0.0.1", 0)) << error;
  later.lun().AnswerControl(COMMAND_HA_IS_DEVICE_READY, Good());
  later.lun().AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, Answering(0));
  // The first channel is kept from becoming valid until the second is in the manager: alone
  // there, it would complete the manager by itself.
  partner_.lun().HoldControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION);
  CHAPartnerISCSIChannel* a = Add(partner_.port(), 0);
  CHAPartnerISCSIChannel* b = Add(later.port(), 0);
  ASSERT_TRUE(Settles([&] { return partner_.lun().Held() > 0; }));
  partner_.lun().ReleaseHeld();
  ASSERT_TRUE(Settles([&] {
    return node_.Numbers().size() == 2 && b->IsConnectionToPartnerValid(false) &&
           later.lun().ControlCount(COMMAND_HA_CHECK_BACKWARD_CONNECTION) > 0;
  }));
  later.lun().AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, Answering(1));
  ASSERT_TRUE(Drive([&] { return node_.Numbers().size() == 4; }));
  const std::vector<HANotification> expected = {{1, a->GetID(), 1, 0, 0},
                                                {5, a->GetID(), 1, 0, 0},
                                                {1, b->GetID(), 1, 0, 0},
                                                {3, 0, 1, 0, 0}};
  EXPECT_EQ(node_.Received(), expected);
}

TEST_F(PartnerChannelTest, AFailedProbeIsToldOnceAndThirtyMoreBringANewLogin) {
  Add(partner_.port(), 0);
  ASSERT_TRUE(Settles([&] { return node_.Numbers().size() == 3; }));
  ASSERT_EQ(partner_.lun().Logins(), 1u);
  const size_t probes_before = partner_.lun().ControlCount(COMMAND_HA_IS_DEVICE_READY);
  partner_.lun().AnswerControl(COMMAND_HA_IS_DEVICE_READY, CheckCondition(kNotReady, 0x04, 0x01));
  size_t failed_at_login = 0;
  ASSERT_TRUE(Drive([&] {
    const size_t probes = partner_.lun().ControlCount(COMMAND_HA_IS_DEVICE_READY);
    if (partner_.lun().Logins() < 2) {
      failed_at_login = probes - probes_before;
      return false;
    }
    return true;
  }));
  // The first failure made the channel invalid; the next 30 counted; then a new login.
  EXPECT_EQ(failed_at_login, 1 + kNotReadyProbeLimit);
  EXPECT_EQ(node_.Numbers(), (std::vector<uint32_t>{1, 5, 3, 2, 4}));
}

TEST_F(PartnerChannelTest, ARefusedLoginIsToldOnceAndRetriedEveryFiveSeconds) {
  testing::ScriptedPartner secured;
  secured.RequireChap(kChapUser, kChapSecret);
  std::string error;
  ASSERT_TRUE(secured.Start(&error, "127.0.0.1", 0)) << error;
  duplane::testing::CaptureLogger& logger = log_.Install();
  CHAPAuthParams wrong = Chap(kChapOneWay);
  Put(wrong.szChapPassword, "not-the-secret-1");
  Add(secured.port(), 0, "", wrong);
  const auto retries = [&] {
    size_t count = 0;
    for (const std::string& line : logger.Messages()) {
      count += line.find("Waiting 5 sec  before retry establishing connection") != std::string::npos;
    }
    return count;
  };
  ASSERT_TRUE(Drive([&] { return retries() >= 3; }));
  EXPECT_EQ(node_.Numbers(), (std::vector<uint32_t>{11}));
}

TEST_F(PartnerChannelTest, APartnerThatCannotReachBackLeavesTheChannelInvalid) {
  partner_.lun().AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, Answering(0));
  CHAPartnerISCSIChannel* channel = Add(partner_.port(), 0);
  ASSERT_TRUE(
      Settles([&] { return partner_.lun().ControlCount(COMMAND_HA_CHECK_BACKWARD_CONNECTION) > 0; }));
  ASSERT_TRUE(Settles([&] { return channel->IsConnectionToPartnerValid(false); }));
  EXPECT_FALSE(channel->IsValid());
  EXPECT_TRUE(channel->IsConnectionToPartnerValid(true));
  EXPECT_TRUE(node_.Numbers().empty());
}

// The partner took the login and then answered nothing, so the REPORT LUNS that proves the
// login ran out; the partner is well again. The next try must log in afresh, not find its
// transport still mounted on every try from then on.
TEST_F(PartnerChannelTest, ALoginWhoseReportLunsRanOutIsMadeAfresh) {
  HangAfterLoginRelay relay(partner_.port());
  ASSERT_NE(relay.port(), 0);
  CHAPartnerISCSIChannel* channel = Add(relay.port(), 0);
  ASSERT_NE(channel, nullptr);
  // The clock moves until the hung REPORT LUNS has run out and the next login connects; then
  // it stands, so that the well partner's answers cannot run out on it as the hung one's did.
  EXPECT_TRUE(Drive([&] { return relay.Connections() >= 2; }));
  EXPECT_TRUE(Settles([&] { return channel->IsValid(); }));
  EXPECT_EQ(relay.Connections(), 2u);
  // Removed with the clock moving: a request still waiting at the hung partner ends by its time.
  std::atomic<bool> removed{false};
  std::thread removing([&] {
    EXPECT_EQ(manager_.RemoveChannel(channel), 0u);
    removed = true;
  });
  EXPECT_TRUE(Drive([&] { return removed.load(); }));
  removing.join();
}

TEST_F(PartnerChannelTest, ChannelLifeCycleRules) {
  CHAPartnerISCSIChannel channel;
  const ConnParams connection = PartnerConnection(partner_.port());
  const CHAPAuthParams chap = Chap(kChapNone);
  EXPECT_EQ(channel.Run(), 575u);
  EXPECT_EQ(channel.Stop(), 575u);
  EXPECT_FALSE(channel.IsValid());
  EXPECT_EQ(channel.Initialize(kTransportInitiatorLibrary, 1, 0, &connection, &chap, 0, 15, 0,
                               HA_CHANNEL_TYPE_SYNC, 0, &manager_),
            87u);
  ASSERT_EQ(channel.Initialize(kTransportInitiatorLibrary, 1, 0, &connection, &chap, 0, 15, 0,
                               HA_CHANNEL_TYPE_SYNC, 4, &manager_),
            0u);
  EXPECT_EQ(channel.Initialize(kTransportInitiatorLibrary, 1, 0, &connection, &chap, 0, 15, 0,
                               HA_CHANNEL_TYPE_SYNC, 4, &manager_),
            1247u);
  ASSERT_EQ(channel.Run(), 0u);
  EXPECT_EQ(channel.Run(), 31u);
  EXPECT_EQ(channel.Stop(), 0u);
  EXPECT_EQ(channel.Stop(), 0u);  // the thread has ended already
  EXPECT_EQ(channel.Run(), 0u);   // again, with the same records
  EXPECT_EQ(channel.Stop(), 0u);
}

TEST_F(PartnerChannelTest, FailoverPrefersTheLowestPriorityValueAndTheLastOfEquals) {
  const uint16_t dead_port = DeadPort();
  ASSERT_NE(dead_port, 0u);
  struct Case {
    bool third_reachable;
    size_t chosen;
  };
  for (const Case& c : {Case{true, 2}, Case{false, 1}}) {
    SCOPED_TRACE(c.third_reachable);
    manager_.Deinitialize();
    ASSERT_EQ(manager_.Initialize(HA_CHANNEL_TYPE_HEARTBEAT, HA_CHANNEL_SWITCHING_POLICY_FAILOVER,
                                  2, &node_),
              0u);
    Add(partner_.port(), 3);
    Add(partner_.port(), 1);
    Add(c.third_reachable ? partner_.port() : dead_port, 1);
    const size_t reachable = c.third_reachable ? 3 : 2;
    ASSERT_TRUE(Settles([&] {
      size_t count = 0;
      for (uint32_t i = 0; i < 3; ++i) count += manager_.GetChannelByIndex(i)->IsConnectionToPartnerValid(false);
      return count == reachable;
    }));
    EXPECT_EQ(manager_.GetChannelForFailOver(), manager_.GetChannelByIndex(uint32_t(c.chosen)));
  }
}

TEST_F(PartnerChannelTest, RoundRobinTakesTheReachableChannelsInTurn) {
  const uint16_t dead_port = DeadPort();
  ASSERT_NE(dead_port, 0u);
  struct Case {
    bool second_reachable;
    std::vector<uint32_t> turns;
  };
  for (const Case& c : {Case{true, {0, 1, 2, 0}}, Case{false, {0, 2, 0, 2}}}) {
    SCOPED_TRACE(c.second_reachable);
    CHAPartnerISCSIChannelManager manager;
    ASSERT_EQ(manager.Initialize(HA_CHANNEL_TYPE_SYNC, HA_CHANNEL_SWITCHING_POLICY_ROUND_ROBIN, 1,
                                 &node_),
              0u);
    AddTo(manager, partner_.port(), 0);
    AddTo(manager, c.second_reachable ? partner_.port() : dead_port, 0);
    AddTo(manager, partner_.port(), 0);
    ASSERT_TRUE(Settles([&] {
      return manager.GetChannelByIndex(0)->IsConnectionToPartnerValid(false) &&
             manager.GetChannelByIndex(2)->IsConnectionToPartnerValid(false) &&
             (!c.second_reachable || manager.GetChannelByIndex(1)->IsConnectionToPartnerValid(false));
    }));
    for (const uint32_t turn : c.turns) {
      EXPECT_EQ(manager.GetChannelForRoundRobin(), manager.GetChannelByIndex(turn)) << turn;
    }
    EXPECT_EQ(manager.GetChannelByIndex(3), nullptr);
  }
  // With one channel the cursor never moves: it is chosen every time.
  CHAPartnerISCSIChannel* only = Add(partner_.port(), 0);
  ASSERT_TRUE(Settles([&] { return only->IsConnectionToPartnerValid(false); }));
  EXPECT_EQ(manager_.GetChannelForRoundRobin(), only);
  EXPECT_EQ(manager_.GetChannelForRoundRobin(), only);
}

TEST_F(PartnerChannelTest, AControlCommandAnsweredCheckConditionIsRepeatedOnTheNextChannel) {
  Add(partner_.port(), 1, std::string(kOwnInitiator) + "-first");
  Add(partner_.port(), 2, std::string(kOwnInitiator) + "-second");
  ASSERT_TRUE(Settles([&] { return node_.Numbers().size() >= 4; }));  // 1, 5, then 1, 3
  partner_.lun().Script(SCSIOP_LV_HA_CONTROL_COMMAND, {CheckCondition(0x05, 0x24, 0x00)});
  const size_t before = partner_.lun().Arrived().size();
  uint8_t buffer[8] = {};
  uint32_t length = sizeof buffer;
  uint8_t status = 0xFF;
  uint8_t sense[18] = {};
  EXPECT_EQ(manager_.SendCustomControlScsiCommand(39, 1, 0, buffer, &length, false, &status, sense),
            0u);
  EXPECT_EQ(status, kScsiStatusGood);
  EXPECT_EQ(length, sizeof buffer);
  const auto arrived = partner_.lun().Arrived();
  ASSERT_EQ(arrived.size(), before + 2);
  EXPECT_EQ(arrived[before].initiator_name, std::string(kOwnInitiator) + "-first");
  EXPECT_EQ(arrived[before + 1].initiator_name, std::string(kOwnInitiator) + "-second");
}

TEST_F(PartnerChannelTest, ANewChannelTakesTheSmallestFreeId) {
  CHAPartnerISCSIChannel* first = Add(partner_.port(), 0);
  CHAPartnerISCSIChannel* second = Add(partner_.port(), 0);
  CHAPartnerISCSIChannel* third = Add(partner_.port(), 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(manager_.RemoveChannel(second), 0u);
  EXPECT_EQ(manager_.GetChannelsCount(), 2u);
  // A handle this manager does not hold (any more) touches nothing.
  EXPECT_EQ(manager_.RemoveChannel(second), 1168u);
  EXPECT_EQ(manager_.RemoveChannel(nullptr), 87u);
  EXPECT_EQ(manager_.GetChannelById(2), nullptr);
  CHAPartnerISCSIChannel* filled = Add(partner_.port(), 0);
  ASSERT_NE(filled, nullptr);
  EXPECT_EQ(filled->GetID(), 2u);
  EXPECT_EQ(manager_.GetChannelById(3), third);
  const ConnParams connection = PartnerConnection(partner_.port());
  EXPECT_EQ(manager_.GetChannelByConnParams(&connection), filled);  // the last match
}

TEST_F(PartnerChannelTest, SendersWithoutAReachableChannelGive1168) {
  uint64_t sector = 0;
  uint8_t block[512] = {};
  uint8_t status = 0xFF;
  uint8_t sense[18] = {};
  EXPECT_EQ(manager_.SendSyncCustomWriteScsiCommand(&sector, 1, block, sizeof block, 1, &status,
                                                    sense),
            1168u);
  EXPECT_EQ(manager_.SendCustomControlScsiCommand(9, 1, 0, nullptr, nullptr, false, &status, sense),
            1168u);
  PartnerAsyncScsiRequest request;
  EXPECT_EQ(manager_.SendAsyncScsiCommand(&request), 1168u);
  manager_.SetChannelSwitchingPolicy(7);
  EXPECT_EQ(manager_.SendAsyncScsiCommand(&request), 1168u);
  CHAPartnerISCSIChannelManager idle;
  EXPECT_EQ(idle.SendAsyncScsiCommand(&request), 575u);
  EXPECT_FALSE(idle.IsExistValidConnection());
  EXPECT_EQ(idle.Initialize(HA_CHANNEL_TYPE_SYNC, 1, 1, nullptr), 87u);
}

}  // namespace
}  // namespace duplane
