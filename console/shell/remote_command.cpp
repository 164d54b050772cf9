#include "console/shell/remote_command.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/shell/server_addition.h"
#include "foundation/network/address_text.h"
#include "foundation/network/name_resolution.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/text.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/window/messages.h"

namespace {

uint32_t ReadUint32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
         static_cast<uint32_t>(in[3]) << 24;
}

// Whether the configuration file, where the host is saved, can hold the code unit: not a
// control character other than tab, line feed and carriage return, nor U+FFFE or U+FFFF.
bool IsStorableUnit(char16_t unit) {
  if (unit < 0x20) return unit == u'\t' || unit == u'\n' || unit == u'\r';
  return unit != 0xFFFE && unit != 0xFFFF;
}

// The host text of a record: the code units up to the first zero, within the field; one the
// configuration cannot hold becomes U+FFFD, as an unpaired surrogate does.
std::string ReadHostField(const uint8_t* in) {
  std::u16string units;
  for (std::size_t at = 0; at + 1 < RemoteCommand::kHostFieldSize; at += 2) {
    const char16_t unit = static_cast<char16_t>(in[at] | in[at + 1] << 8);
    if (unit == 0) break;
    units.push_back(IsStorableUnit(unit) ? unit : u'\xFFFD');
  }
  return os::Utf16ToUtf8(units, os::InvalidText::kReplace).value_or("");
}

// A strict dotted address keeps its text and takes the reverse-lookup name; a name takes the
// first address its lookup gives.
HostID MakeRecordHostID(const RemoteServerRecord& record) {
  const std::string port = std::to_string(record.port);
  if (record.host.empty()) return HostID();
  if (IsIPv4AddressStrict(record.host)) return HostID(ResolveHostName(record.host), record.host, port);
  return HostID(record.host, ResolveHostAddress(record.host), port);
}

}  // namespace

std::optional<RemoteCommand> ParseRemoteCommand(std::span<const uint8_t> bytes) {
  if (bytes.size() < RemoteCommand::kHeaderSize) return std::nullopt;
  RemoteCommand command;
  command.command = ReadUint32(bytes.data());
  command.size = ReadUint32(bytes.data() + 4);
  const std::size_t given = command.size / RemoteCommand::kRecordSize;
  const std::size_t present = (bytes.size() - RemoteCommand::kHeaderSize) / RemoteCommand::kRecordSize;
  for (std::size_t i = 0; i < given && i < present; ++i) {
    const uint8_t* record = bytes.data() + RemoteCommand::kHeaderSize + i * RemoteCommand::kRecordSize;
    command.records.push_back(
        {ReadHostField(record), static_cast<int32_t>(ReadUint32(record + RemoteCommand::kHostFieldSize))});
  }
  return command;
}

namespace {

// One record of an add-servers command: its checks, and its server added when it is new. The
// name lookups and the connection run where it is called (the wait dialog's worker); the store
// and the tree are reached on the UI thread. The server it added, or an empty one.
HostID AddRecordServer(ConsoleFrontController& controller, const RemoteServerRecord& record, std::size_t index,
                       uint32_t commandType) {
  LogManager& log = GetLogManager();
  log.LogInfo("OnCopyData>> serverIndex=%zu host=%s port=%d", index, record.host.c_str(), record.port);
  // The saved connection keeps its port as a text that reads back as 0 when it is no port,
  // so such a server would come back as another one (and merge with it) at the next start.
  if (record.port < 1 || record.port > 65535) {
    log.LogError(0, "OnCopyData>>Port %d of host %s is out of range (index=%zu)", record.port, record.host.c_str(), index);
    return {};
  }
  const HostID server = MakeRecordHostID(record);
  log.LogInfo("OnCopyData>> hostID=%s", server.GetValueText().c_str());
  if (server.IsEmpty()) {
    log.LogError(0, "OnCopyData>>Host is empty (index=%zu commandType=%u)", index, commandType);
    return {};
  }
  bool known = false;
  ui::InvokeOnUiThread([&] { known = GetConnectionsStorage().FindConnection(server).Get() != nullptr; });
  if (known) {
    log.LogError(0, "OnCopyData>>Host %s already exists (commandType=%u)", server.GetValueText().c_str(), commandType);
    return {};
  }
  const SharedPtr<LumivaneProductDescriptor> product = IdentifyServerFromOutside(server);
  bool added = false;
  ui::InvokeOnUiThread([&] { added = KeepServerFromOutside(controller, server, product, false); });
  if (!added) return {};
  log.LogInfo("OnCopyData>> hostID=%s added", server.GetValueText().c_str());
  return server;
}

}  // namespace

void RunRemoteCommand(ConsoleFrontController& controller, const ui::CopyData& data) {
  LogManager& log = GetLogManager();
  log.LogInfo("WM_COPYDATA recieved");
  log.LogInfo("OnCopyData>> PCOPYDATASTRUCT cbData=%u dwData=%llu lpData=0x%llx", data.size,
              static_cast<unsigned long long>(data.kind),
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(data.data)));
  if (data.kind != 0 || data.data == nullptr || data.size == 0) return;
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data.data), data.size);
  const std::optional<RemoteCommand> command = ParseRemoteCommand(bytes);
  if (!command) return;
  log.LogInfo("OnCopyData>> PREMOTECOMMAND command=%u size=%u data=0x%llx", command->command, command->size,
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(bytes.data() + RemoteCommand::kHeaderSize)));
  if (command->command != RemoteCommand::kAddServers || command->records.empty()) return;
  if (log.IsTraceEnabled()) {
    const std::size_t shown = command->records.size() * RemoteCommand::kRecordSize;
    log.LogBuffer(bytes.data() + RemoteCommand::kHeaderSize, shown, "OnCopyData>> PREMOTECOMMAND data");
  }
  // Each record may wait for a name lookup and a server (a silent one about a second): they run
  // behind the wait dialog, which tells how far the command has come, and the window stays
  // served. The tree is rebuilt once, for the last server added.
  const LocalizationManager& texts = GetLocalizationManager();
  const std::size_t count = command->records.size();
  GenericWaitDlg wait(texts.FormatText("IDS_MSG_ADDING_REMOTE_SERVERS", 1, static_cast<int>(count)), nullptr);
  wait.SetEndsByItself(true);
  HostID lastAdded;
  for (std::size_t i = 0; i < count; ++i) {
    wait.AddDelegate(
        [&, i] {
          const HostID added = AddRecordServer(controller, command->records[i], i, command->command);
          if (!added.IsEmpty()) lastAdded = added;
        },
        texts.FormatText("IDS_MSG_ADDING_REMOTE_SERVERS", static_cast<int>(i + 1), static_cast<int>(count)));
  }
  wait.DoModal();
  if (!lastAdded.IsEmpty()) controller.ShowAddedHost(lastAdded);
}
