// The initiator service loaded for real, started on a temporary state folder, in front of the
// target engine in this process; with helpers that log in, list devices and send requests.
#pragma once

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/iscsi/initiator_service/initiator_api.h"
#include "platform/iscsi/testing/initiator_service_library.h"
#include "platform/iscsi/testing/scsi_commands.h"
#include "platform/iscsi/testing/target_site.h"
#include "platform/os/clock.h"
#include "tests/support/temporary_folder.h"

namespace initiator::service {

// Login options with the strings they point at.
struct Options {
  LoginOptions options{};
  std::string username, password, initiator_name, mutual_secret, mutual_name;

  static Options None() { return Options{}; }
  static Options Chap(const std::string& name, const std::string& secret, uint32_t auth = kAuthChap) {
    Options o;
    o.username = name;
    o.password = secret;
    o.options.AuthType = auth;
    o.options.InformationSpecified = kSpecifiedAuthType | kSpecifiedUsername | kSpecifiedPassword;
    return o;
  }
  // Points the record at the strings; call after the last copy or move.
  const LoginOptions* Bind() {
    options.Username = username.c_str();
    options.UsernameLength = uint32_t(username.size());
    options.Password = password.c_str();
    options.PasswordLength = uint32_t(password.size());
    if (!initiator_name.empty()) {
      options.InformationSpecified |= kSpecifiedInitiatorName;
      options.InitiatorName = initiator_name.c_str();
    }
    if (!mutual_secret.empty()) {
      options.InformationSpecified |= kSpecifiedMutualChapSecret;
      options.MutualChapSecret = mutual_secret.c_str();
      options.MutualChapSecretLength = uint32_t(mutual_secret.size());
    }
    return &options;
  }
};

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(library_.Load(), os::kErrorSuccess) << library_.error_text();
    std::string error;
    ASSERT_TRUE(site_.Start(&error)) << error;
    ASSERT_FALSE(folder_.path().empty());
  }
  void TearDown() override {
    library_.SetTestHooks(nullptr);
    library_.Stop();
  }

  void StartService() { ASSERT_EQ(library_.Start(folder_.path().c_str()), 0u); }

  TargetPortal Portal(uint16_t port = 0) { return testing::PortalRecord("127.0.0.1", port ? port : site_.port()); }

  uint32_t Login(const char* target, Options options, UniqueId* session, bool persistent = false,
                 uint16_t port = 0) {
    const TargetPortal portal = Portal(port);
    UniqueId connection{};
    return library_.LoginTarget(target, 0, nullptr, kAllInitiatorPorts, &portal, 0, nullptr, options.Bind(), 0,
                                nullptr, persistent ? 1 : 0, session, &connection);
  }

  std::vector<DeviceOnSession> Devices(const UniqueId& session) {
    uint32_t count = 0;
    std::vector<DeviceOnSession> devices;
    uint32_t result = library_.GetDevicesForSession(&session, &count, nullptr);
    if (result == os::kErrorInsufficientBuffer) {
      devices.resize(count);
      result = library_.GetDevicesForSession(&session, &count, devices.data());
    }
    EXPECT_EQ(result, 0u);
    devices.resize(result == 0 ? count : 0);
    return devices;
  }

  std::vector<SessionInfo> Sessions() {
    uint32_t size = 0, count = 0;
    std::vector<SessionInfo> sessions;
    if (library_.GetSessionList(&size, &count, nullptr) == os::kErrorInsufficientBuffer) {
      sessions.resize(count);
      EXPECT_EQ(library_.GetSessionList(&size, &count, sessions.data()), 0u);
    }
    return sessions;
  }

  // Opens the device of the session's LUN 0.
  ScsiPort* OpenLunZero(const UniqueId& session) {
    for (const DeviceOnSession& device : Devices(session)) {
      if (device.Address.Lun != 0) continue;
      ScsiPort* port = nullptr;
      EXPECT_EQ(library_.OpenScsiPort(device.Address.PortNumber, &port), 0u);
      return port;
    }
    ADD_FAILURE() << "no LUN 0 on the session";
    return nullptr;
  }

  uint32_t Send(ScsiPort* port, testing::ScsiCommand& command) {
    uint32_t returned = 0;
    return library_.ScsiPassThrough(port, &command.request, sizeof command.request, sizeof command.request,
                                    &returned);
  }

  // How many failed logins the service's log shows (each with a reason new to its session).
  size_t Retries() {
    std::ifstream log(folder_.path() + "/initiator.log");
    size_t count = 0;
    for (std::string line; std::getline(log, line);) count += line.find("; trying again") != std::string::npos;
    return count;
  }
  // Under clock_: waits until a lost session has logged its `n`th failed login and waits out
  // its pause on the clock, the one wait of the service's threads on it.
  void AwaitPause(size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Retries() < n) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no failed login " << n;
      std::this_thread::yield();
    }
    clock_.AwaitBlockedWaiters(1);
  }

  // The clock of the tests that install it (os::ScopedClockOverride) and move it by hand. It
  // outlives the service, whose threads may still be waiting on it when TearDown stops it.
  os::ManualClock clock_;
  testing::InitiatorServiceLibrary library_;
  testing::TargetSite site_{true};
  test_support::TemporaryFolder folder_{"initiator-service"};
};

}  // namespace initiator::service
