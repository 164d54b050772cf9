// Feeds arbitrary client input to the node's whole command table: every line as a session that
// has not logged in, then again after a real login, with the handlers working on a data folder
// of their own under a temporary directory (made afresh for each input, so that a finding
// replays from its input alone); and the whole input as secure frames.
//
// Devices come from a plug-in host without plug-ins: the device commands run to their refusal
// of the module, and no input makes image files.

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/service_hooks.h"
#include "platform/storage_service/plugin_host/service_log.h"
#include "platform/wire/control/secure_frame.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace {

using namespace storage_service;
using namespace storage_service::control;

constexpr char kPassword[] = "fuzz";

// Predictable "random" bytes keep every run reproducible.
class FixedBytes : public CryptoProvider {
 public:
  bool Fill(void* buffer, std::size_t count) override {
    std::memset(buffer, 0x5A, count);
    return true;
  }
};

// The temporary directory of the whole run; each input gets a fresh data folder in it.
struct Run {
  Run() {
    char pattern[] = "/tmp/lumivane-control-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    root = pattern;
    const std::uint8_t key[16] = {7};
    aes.SetKey(key, 128);
  }
  ~Run() { os::RemoveTree(root); }
  std::string root;
  FixedBytes random;
  AesContext aes;
};

// What one node holds: its data folder with the configuration, the control settings and
// accounts, a plug-in host, and the command table over them.
struct Node {
  explicit Node(const std::string& folder) : host(log, hooks) {
    std::string error;
    os::RemoveTree(folder);
    if (os::MakeFolders(folder + "/volumes/C") != os::kErrorSuccess) abort();
    os::VolumeTable::Map('C', folder + "/volumes/C");
    config = ServiceConfig::Open(folder, &error);
    store = ControlStore::Open(folder, &error);
    accounts = ControlAccounts::Open(folder, std::string(kPassword), &error);
    if (!config || !store || !accounts) abort();
    services = std::make_unique<CommandServices>(CommandServices{*config, *store, folder, &host, {}});
    table = MakeServiceCommandTable();
    AddServiceCommands(table, *services);
  }
  ~Node() { os::VolumeTable::Clear(); }

  ServiceLog log{0, {}};
  ServiceHooks hooks;
  DeviceHost host;
  std::unique_ptr<ServiceConfig> config;
  std::unique_ptr<ControlStore> store;
  std::unique_ptr<ControlAccounts> accounts;
  std::unique_ptr<CommandServices> services;
  CommandTable table;
};

void Answer(Node& node, ControlSession& session, std::string_view line) {
  const ControlReply reply = node.table.Dispatch(session, ParseCommandLine(line));
  if (reply.RenderHeader().find("\r\n\r\n") == std::string::npos) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Run run;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  {
    Node node(run.root + "/data");
    for (const bool login : {false, true}) {
      ControlSession session(*node.accounts, run.random, 0);
      if (login) {
        Answer(node, session, std::string("login root ") + kPassword);
        if (!session.loggedIn) abort();
      }
      for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        Answer(node, session, input.substr(at, end - at));
        at = end + 1;
      }
    }
  }

  SecureFrameReader reader(run.aes, 4096);
  std::string text;
  auto state = reader.Add(data, size, &text);
  while (state == SecureFrameReader::State::kComplete) state = reader.Next(&text);
  return 0;
}
