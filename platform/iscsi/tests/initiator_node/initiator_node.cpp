// lumivane-initiator-node: a process that hosts the initiator service as a storage node does,
// with the state folder it is given, and runs the initiator commands of its command line in
// order, one output line each. The end-to-end tests start it to see what a new process of a
// node finds (its name, its persistent logins) and to talk to targets through the service.
//
//   lumivane-initiator-node --state DIR [--hooks NOT_RUNNING DELAY] COMMAND...
//     name                           "name <node name>"
//     set-name NAME                  "ok"
//     discover ADDRESS PORT          "target <name>" for each target found
//     login TARGET ADDRESS PORT      "session <id>"; login-persistent records one instead
//     wait-logins MS                 "ok": every persistent login is logged in again
//     sessions                       "session <target> <connections>" for each session
//     write TARGET LBA BYTE          "ok": 4 KiB of BYTE at LBA of the target's LUN 0
//     read TARGET LBA                "data <first byte> <uniform|mixed>"
// A failing command prints "error <command> <code>" and ends the program with status 1.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/iscsi/testing/initiator_service_library.h"
#include "platform/os/option_reader.h"
#include "platform/iscsi/testing/scsi_commands.h"

using initiator::service::DeviceOnSession;
using initiator::service::SessionInfo;
using initiator::service::UniqueId;

namespace {

initiator::testing::InitiatorServiceLibrary service;

int Fail(const std::string& command, uint32_t code) {
  std::printf("error %s %u\n", command.c_str(), code);
  return 1;
}

std::vector<SessionInfo> Sessions() {
  uint32_t size = 0, count = 0;
  std::vector<SessionInfo> sessions;
  if (service.GetSessionList(&size, &count, nullptr) == os::kErrorInsufficientBuffer) {
    sessions.resize(count);
    service.GetSessionList(&size, &count, sessions.data());
    sessions.resize(count);
  }
  return sessions;
}

// The port of LUN 0 of the first session to `target`, or 0.
uint32_t PortOf(const std::string& target) {
  for (const SessionInfo& session : Sessions()) {
    if (target != session.TargetName) continue;
    DeviceOnSession devices[16];
    uint32_t count = 16;
    if (service.GetDevicesForSession(&session.SessionId, &count, devices) != 0) continue;
    for (uint32_t i = 0; i < count; ++i) {
      if (devices[i].Address.Lun == 0) return devices[i].Address.PortNumber;
    }
  }
  return 0;
}

uint32_t Transfer(const std::string& target, initiator::testing::ScsiCommand& command) {
  const uint32_t port_number = PortOf(target);
  if (port_number == 0) return os::kErrorNotFound;
  initiator::service::ScsiPort* port = nullptr;
  if (const uint32_t opened = service.OpenScsiPort(port_number, &port); opened != 0) return opened;
  uint32_t returned = 0;
  const uint32_t result =
      service.ScsiPassThrough(port, &command.request, sizeof command.request, sizeof command.request, &returned);
  service.CloseScsiPort(port);
  if (result == 0 && command.request.ScsiStatus != 0) return os::kErrorFunctionFailed;
  return result;
}

uint32_t Login(const char* target, const char* address, const char* port, bool persistent) {
  const auto portal = initiator::testing::PortalRecord(address, uint16_t(std::atoi(port)));
  UniqueId session{}, connection{};
  const uint32_t result = service.LoginTarget(target, 0, nullptr, initiator::service::kAllInitiatorPorts, &portal, 0,
                                              nullptr, nullptr, 0, nullptr, persistent ? 1 : 0, &session, &connection);
  if (result == 0 && !persistent) std::printf("session %llu\n", static_cast<unsigned long long>(session.AdapterSpecific));
  return result;
}

int Run(const std::vector<std::string>& words) {
  for (size_t at = 0; at < words.size();) {
    const std::string& command = words[at++];
    auto take = [&]() -> const char* { return at < words.size() ? words[at++].c_str() : ""; };
    uint32_t result = 0;
    if (command == "name") {
      char name[initiator::service::kNameSize] = {};
      result = service.GetInitiatorNodeName(name);
      if (result == 0) std::printf("name %s\n", name);
    } else if (command == "set-name") {
      result = service.SetInitiatorNodeName(take());
      if (result == 0) std::printf("ok\n");
    } else if (command == "discover") {
      const char* address = take();
      const auto portal = initiator::testing::PortalRecord(address, uint16_t(std::atoi(take())));
      result = service.AddSendTargetPortal(nullptr, initiator::service::kAllInitiatorPorts, nullptr, 0, &portal);
      uint32_t size = 4096;
      std::vector<char> names(size);
      if (result == 0) result = service.ReportTargets(0, &size, names.data());
      for (size_t i = 0; result == 0 && i < size && names[i] != '\0'; i += std::strlen(&names[i]) + 1) {
        std::printf("target %s\n", &names[i]);
      }
    } else if (command == "login" || command == "login-persistent") {
      const char* target = take();
      const char* address = take();
      result = Login(target, address, take(), command == "login-persistent");
      if (result == 0 && command == "login-persistent") std::printf("ok\n");
    } else if (command == "wait-logins") {
      result = service.WaitForLogins(uint32_t(std::atoi(take())));
      if (result == 0) std::printf("ok\n");
    } else if (command == "sessions") {
      for (const SessionInfo& session : Sessions()) {
        std::printf("session %s %u\n", session.TargetName, session.ConnectionCount);
      }
    } else if (command == "write" || command == "read") {
      const std::string target = take();
      const uint64_t lba = std::strtoull(take(), nullptr, 0);
      initiator::testing::ScsiCommand transfer;
      if (command == "write") {
        initiator::testing::MakeWrite(&transfer, lba, 8, uint8_t(std::strtoul(take(), nullptr, 0)));
      } else {
        initiator::testing::MakeRead(&transfer, lba, 8);
      }
      result = Transfer(target, transfer);
      if (result == 0 && command == "write") std::printf("ok\n");
      if (result == 0 && command == "read") {
        const bool uniform = std::all_of(transfer.data.begin(), transfer.data.end(),
                                         [&](uint8_t b) { return b == transfer.data[0]; });
        std::printf("data %u %s\n", transfer.data[0], uniform ? "uniform" : "mixed");
      }
    } else {
      std::fprintf(stderr, "unknown command '%s'\n", command.c_str());
      return 2;
    }
    std::fflush(stdout);
    if (result != 0) return Fail(command, result);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string state;
  std::optional<uint32_t> not_running, delay;
  std::vector<std::string> commands;
  os::OptionReader reader("lumivane-initiator-node");
  reader.Option("--state", os::TextValue(&state, "DIR"), "the initiator service's state folder").Required();
  reader.Option("--hooks",
                {os::NumberValue<uint32_t>(&not_running, 0, UINT32_MAX, "NOT_RUNNING"),
                 os::NumberValue<uint32_t>(&delay, 0, UINT32_MAX, "DELAY")},
                "test hooks: calls answered as not running, device queries before a session's devices show")
      .Default("none");
  reader.Operand(os::TextListValue(&commands, "COMMAND"), "the initiator commands to run, in order").Optional();
  reader.OperandsEndOptions();
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  if (const os::ErrorCode loaded = service.Load(); loaded != os::kErrorSuccess) {
    std::fprintf(stderr, "cannot load the initiator service: %s\n", service.error_text().c_str());
    return 1;
  }
  if (const uint32_t started = service.Start(state.c_str()); started != 0) return Fail("start", started);
  if (not_running && delay) {
    const initiator::service::TestHooks hooks{*not_running, *delay};
    service.SetTestHooks(&hooks);
  }
  const int status = Run(commands);
  service.Stop();
  return status;
}
