/*
 * Records the control exchanges of one console refresh against a loopback storage node and replays
 * them from scripted peers, or keeps a real node running instead. ServeServers drives it:
 * SetUpConsole runs first, then either StartNode alone, or RecordRefresh, which starts a node,
 * refreshes it and hands back line and reply pairs. ReplyOf parses each reply text into the
 * structure a peer is scripted with. StartNode talks through the LumivaneFacade, which its callers
 * must have initialised and which they shut down afterwards. Failures travel up as false, after
 * Fail has printed the reason.
 */
#include "bench/console_refresh/refresh_servers.h"

#include <stdlib.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/model/connections_storage.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/server_events.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/logging/log_sink.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"
#include "tests/support/temporary_folder.h"

namespace console_refresh_bench {

namespace {

using storage_service::control::ControlReply;

constexpr std::string_view kSendTrace = "Send to the host ";
constexpr std::string_view kReplyTrace = "Response from the host ";
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\"?>";
constexpr std::string_view kEnd = "\r\n\r\n";

// The connection table's trace of a session: each line sent and the reply it got.
class ExchangeRecorder : public ILogSink {
 public:
  bool IsTraceEnabled() const override { return true; }
  void Error(std::string_view) override {}
  void Info(std::string_view text) override {
    // The first CRLF parts the trace's heading, which tells the direction, from the traffic
    // itself. A message without one carries no traffic and is dropped.
    const std::size_t body = text.find("\r\n");
    if (body == std::string_view::npos) return;
    const std::string_view rest = text.substr(body + 2);
    std::lock_guard<std::mutex> guard(lock_);
    if (text.substr(0, kSendTrace.size()) == kSendTrace) {
      std::string line(rest);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      // Held until its reply is traced. A second send before any reply replaces it, so a line
      // without a reply never enters the list.
      pendingLine_ = std::move(line);
    } else if (text.substr(0, kReplyTrace.size()) == kReplyTrace && !pendingLine_.empty()) {
      exchanges_.emplace_back(std::move(pendingLine_), std::string(rest));
      // A moved-from string has an unspecified value. The explicit clear keeps a further reply
      // from being paired with a line already used.
      pendingLine_.clear();
    }
  }
  // Returns a copy made under the lock, so the caller can walk it while further traces are still
  // being added.
  std::vector<std::pair<std::string, std::string>> Exchanges() {
    std::lock_guard<std::mutex> guard(lock_);
    return exchanges_;
  }

 private:
  std::mutex lock_;
  std::string pendingLine_;
  std::vector<std::pair<std::string, std::string>> exchanges_;
};

// Strips each trailing CRLF pair, not just one: "a\r\n\r\n" becomes "a". A lone "\n" at the end
// stays.
std::string WithoutEnd(std::string_view text) {
  while (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") text.remove_suffix(2);
  return std::string(text);
}

// A reply's text in the form the peer renders it again: its status line, then a document, a
// description or name=value fields.
ControlReply ReplyOf(std::string_view text) {
  ControlReply reply;
  // For "200 OK\r\nName=Value\r\n\r\n" the line end is at 6 and the blank at 3, giving code 200,
  // status "OK" and one field, Name with Value. With no CRLF at all the whole text is the status
  // line and the reply has no body.
  const std::size_t lineEnd = text.find("\r\n");
  const std::string_view status = text.substr(0, lineEnd);
  const std::size_t blank = status.find(' ');
  reply.code = std::atoi(std::string(status.substr(0, blank)).c_str());
  reply.status = blank == std::string_view::npos ? "" : std::string(status.substr(blank + 1));
  if (lineEnd == std::string_view::npos) return reply;
  std::string_view rest = text.substr(lineEnd + 2);
  if (rest.substr(0, kDeclaration.size()) == kDeclaration) {
    // The declaration is cut off, so xmlBody starts with what follows it.
    reply.xmlBody = WithoutEnd(rest.substr(kDeclaration.size()));
  } else if (rest.substr(0, 2) == "\r\n") {
    // An empty line straight after the status line marks a description: "200 OK\r\n\r\nText\r\n"
    // gives "Text".
    reply.description = WithoutEnd(rest.substr(2));
  } else {
    while (!rest.empty() && rest.substr(0, 2) != "\r\n") {
      const std::size_t end = rest.find("\r\n");
      const std::string_view field = rest.substr(0, end);
      // Only the first equals sign splits, so "a=b=c" is the field a with the value "b=c". A field
      // without one gets an empty value.
      const std::size_t equals = field.find('=');
      reply.Field(std::string(field.substr(0, equals)),
                  equals == std::string_view::npos ? "" : std::string(field.substr(equals + 1)));
      // A last field without CRLF ends the loop here, because adding 2 to npos would wrap around
      // to 1 and parse the same text again.
      if (end == std::string_view::npos) break;
      rest = rest.substr(end + 2);
    }
  }
  return reply;
}

// Always returns false, so a caller can print the reason and fail in one expression, as in "return
// Fail(...)" or "ok || Fail(...)".
bool Fail(const std::string& what) {
  std::cout << "failed: " << what << std::endl;
  return false;
}

// A node of `devices` image-file devices, each on a target of its own, logged in as root on the
// facade's main connection.
bool StartNode(const std::string& folder, std::size_t devices,
               std::unique_ptr<storage_service::StorageNode>& node, HostID& host) {
  storage_service::NodeSettings settings = storage_service::testing::LoopbackNodeSettings(folder);
  settings.demo_image_mib.reset();
  node = std::make_unique<storage_service::StorageNode>(settings);
  std::string error;
  if (!node->Start(&error)) return Fail("the node: " + error);
  // The port is asked of the node only after Start has succeeded, and the host built from it is
  // what the caller uses for all later commands.
  host = HostID("127.0.0.1", std::to_string(node->control_port()));
  CLVResponse response;
  if (LumivaneFacade::Login(host, &response, "root",
                            storage_service::testing::ReadControlPassword(folder)) != 0 ||
      !response.IsOK()) {
    return Fail("no login on the node " + host.GetValueText());
  }
  for (std::size_t i = 0; i < devices; ++i) {
    const std::string name = "imagefile" + std::to_string(i);
    // The order matters: the second command attaches the file that the first one creates. For i =
    // 0 they create C:\imagefile0.img and add the device imagefile0 on a target whose name ends in
    // ":imagefile0".
    const std::string lines[] = {
        "control Vorlanset -CreateImage:\"C:\\" + name + ".img\" -Size:\"1\" -Flat:\"True\"",
        "add " + name + " iqn.2026-12.local.lumivane:" + name + " -file:\"C:\\" + name +
            ".img\" -asyncmode:yes"};
    for (const std::string& line : lines) {
      // A command counts as done only if it was both sent and answered with success. The first
      // failure ends the set-up, and devices made before it stay on the node, which the caller
      // still owns.
      if (LumivaneFacade::SendCommand(host, &response, line) != 0 || !response.IsOK()) {
        return Fail(line + ": " + response.GetDescription());
      }
    }
  }
  return true;
}

// The lines and replies of one full refresh of a node of `devices` devices, as the console
// exchanged them.
bool RecordRefresh(std::size_t devices,
                   std::vector<std::pair<std::string, std::string>>& exchanges) {
  test_support::TemporaryFolder folder("console-refresh-record");
  ExchangeRecorder recorder;
  // The facade is handed a pointer to a local recorder, so Shutdown below has to run on the
  // failure path too, before the recorder goes out of scope.
  LumivaneFacade::Initialise(Profile::kConsole, &recorder);
  std::unique_ptr<storage_service::StorageNode> node;
  HostID host;
  bool recorded = StartNode(folder.path(), devices, node, host);
  if (recorded) {
    GetConnectionsStorage().AddConnection(host, {}, "root", {}, false);
    GetConnectionsStorage().SetConnectionState(host, 0, "", "");
    GetConnectionsStorage().FindConnection(host)->LoadServerEvents();
    // Exchanges up to here belong to login, device creation and connection set-up. With 9 of them
    // and 30 after the refresh, the erase below leaves the last 21.
    const std::size_t before = recorder.Exchanges().size();
    ConsoleFrontController controller;
    // Fail runs only when the refresh returns false, and it keeps the result false. The connection
    // is removed either way.
    recorded = controller.RefreshHost(host, true) || Fail("the recorded refresh failed");
    exchanges = recorder.Exchanges();
    exchanges.erase(exchanges.begin(), exchanges.begin() + static_cast<std::ptrdiff_t>(before));
    GetConnectionsStorage().RemoveConnection(host);
  }
  LumivaneFacade::Shutdown();
  // The node goes after the facade that talks to it and before its folder, which is destroyed on
  // return.
  node.reset();
  return recorded;
}

}  // namespace

void SetUpConsole() {
  ui::testing::TestApplication();
  CLVConnectTransformTo::LoadTable();
  // Static, so that the folder outlives this function while the environment variable still names
  // it. The variable is set before the language and the registries are loaded, and replaces a
  // value already there.
  static test_support::TemporaryFolder home("console-refresh-home");
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  GetLocalizationManager().SetLanguage("en-us");
  GetLumivaneProductsRegistry().LoadProducts();
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "1", {}, "Image", false)),
      11111);
}

int ServeServers(std::size_t servers, std::size_t devices, bool real) {
  std::string ports;
  std::string folders;
  // Declared before the node, so on return the node is destroyed first and its folder after it.
  test_support::TemporaryFolder nodeFolder("console-refresh-node");
  std::unique_ptr<storage_service::StorageNode> node;
  std::vector<std::unique_ptr<test_support::ScriptedControlPeer>> peers;
  SetUpConsole();
  if (real) {
    LumivaneFacade::Initialise(Profile::kConsole);
    HostID host;
    if (!StartNode(nodeFolder.path(), devices, node, host)) return 1;
    // The console's side was needed only to create the devices. The node itself goes on listening.
    LumivaneFacade::Shutdown();
    ports = std::to_string(node->control_port());
    folders = nodeFolder.path();
  } else {
    std::vector<std::pair<std::string, std::string>> exchanges;
    if (!RecordRefresh(devices, exchanges)) return 1;
    for (std::size_t i = 0; i < servers; ++i) {
      auto peer = std::make_unique<test_support::ScriptedControlPeer>();
      // One recording serves every peer, and each is given its full script before it starts to
      // listen.
      for (const auto& [line, reply] : exchanges) {
        peer->Reply(test_support::ScriptedControlPeer::Match::kExact, line, ReplyOf(reply));
      }
      std::string error;
      if (!peer->Start(&error)) {
        Fail(error);
        return 1;
      }
      // The comma comes only from the second port on, as in "4001,4002".
      ports.append(ports.empty() ? "" : ",").append(std::to_string(peer->control_port()));
      peers.push_back(std::move(peer));
    }
    std::cout << "recorded " << exchanges.size() << " exchanges" << std::endl;
  }
  // std::endl flushes, so a parent reading through a pipe gets the line before this process blocks
  // on its input.
  std::cout << "servers ports=" << ports << " folders=" << folders << std::endl;
  std::string ignored;
  // Lines read are discarded; only the end of input matters. The node or the peers live in this
  // scope and serve until then.
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}

}  // namespace console_refresh_bench
