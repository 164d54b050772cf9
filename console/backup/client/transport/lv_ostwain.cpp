/*
 * Binds the backup library into the process and carries commands to it and its callbacks back.
 * Loading claims the single binding slot, checks the library's version, registers the callbacks
 * and only then publishes the entry point that SendQuarlenCommand and CloseQuarlenConnection call.
 * A sent command waits in the command manager under its context id; a callback finds it by that
 * id, hands it to its receiver under the binding's lock and removes it once it is handled.
 * Messages that match no waiting command go to the server that owns the connection. Unloading
 * withdraws the entry point first and gives up the slot last.
 */
#include "console/backup/client/transport/lv_ostwain.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>

#include "console/backup/client/brevisk_command_manager.h"
#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/transport/backup_product_switch.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/model/configuration_manager.h"
#include "console/services/log_manager.h"
#include "foundation/sync/critical_section_owner.h"
#include "platform/os/error.h"
#include "platform/os/thread.h"

namespace {

using PluginInfoEntry = uint32_t (*)(void* record, uint32_t size);
using OstwainEntry = uint32_t (*)(uint32_t connection, uint32_t value2, uint32_t target,
                                  uint32_t context, uint32_t code, const void* buffer,
                                  uint32_t size);
using OstwainCallback = uint32_t (*)(uint32_t connection, uint32_t value2, uint32_t value3,
                                     uint32_t context, uint32_t code, const void* buffer,
                                     uint32_t size);

// The process-wide main entry point and the binding whose callbacks the library holds; null
// while nothing is bound.
std::atomic<OstwainEntry> g_ostwain{nullptr};
// Claimed before the library is opened and cleared after it is closed, so a callback that runs
// during loading or unloading still finds the lock it needs.
std::atomic<LVOstwain*> g_bound{nullptr};
// The outcome of BindBackupTransport, kept until ReleaseBackupTransport. Loading through an
// LVOstwain directly does not change it.
std::atomic<bool> g_transportLoaded{false};

// A receiver's failure never reaches the library: it is dropped, and the callback still
// releases its lock and returns 0.
template <class Delivery>
void Deliver(Delivery&& delivery) {
  LVOstwain* binding = g_bound.load();
  if (binding == nullptr) return;
  // Held for the whole delivery, so receivers of different library threads run one after another.
  // A slow receiver therefore delays the callbacks behind it.
  CCriticalSectionOwner guard(&binding->GetCallbackLock());
  try {
    delivery();
  } catch (const std::exception& error) {
    GetLogManager().LogError(0, "LVOstwain: a receiver failed: %s", error.what());
  }
}

uint32_t OnConnected(uint32_t connection, uint32_t, uint32_t, uint32_t context, uint32_t code,
                     const void*, uint32_t) {
  Deliver([&] {
    GetLogManager().LogInfo("OnConnected>>Recieve command=%s(0x%x) context=%u",
                            GetCommandName(code), code, context);
    BreviskCommandManager& manager = GetBreviskCommandManager();
    const SharedPtr<QuarlenCommand> command = manager.FindCommand(context);
    // Leaves only the delivery; the callback itself still returns 0 to the library.
    if (command.Get() == nullptr || command->GetReceiver() == nullptr) return;
    command->GetReceiver()->OnConnection(connection, command);
    // An unhandled command stays registered, so that later messages with the same context id still
    // reach it.
    if (command->IsHandled()) manager.RemoveCommand(command);
  });
  return 0;
}

uint32_t OnReceive(uint32_t connection, uint32_t value2, uint32_t value3, uint32_t context,
                   uint32_t code, const void* buffer, uint32_t size) {
  Deliver([&] {
    GetLogManager().LogInfo(
        "Recieve command=%s(0x%x) context=%u connection=0x%x bufferSize=%u threadID=%u",
        GetCommandName(code), code, context, connection, size, os::CurrentThreadId());
    BreviskCommandManager& manager = GetBreviskCommandManager();
    const SharedPtr<QuarlenCommand> command = manager.FindCommand(context);
    if (command.Get() == nullptr) {
      // No command waits under this context id: the message was not asked for, or its command has
      // been removed already. It is offered to the server of the connection instead.
      LVOstwain::DispatchUnsolicited(connection, code, context, value3, value2, buffer, size);
      return;
    }
    if (command->GetReceiver() == nullptr) return;
    command->GetReceiver()->Notify(code, value3, value2, buffer, size, command);
    if (command->IsHandled()) manager.RemoveCommand(command);
  });
  return 0;
}

// The library's word that a connection's server has gone: what waits on it ends now.
uint32_t OnDisconnected(uint32_t connection, uint32_t, uint32_t, uint32_t, uint32_t, const void*, uint32_t) {
  Deliver([&] {
    const std::size_t ended = GetBreviskCommandManager().EndCommandsOf(connection);
    GetLogManager().LogInfo("OnDisconnected>>connection=0x%x lost, %zu waiting commands ended", connection, ended);
  });
  return 0;
}

// Prints bytes 0 to 2 and the word at 4, then bytes 8 to 10 and the word at 12. The expected
// record gives "Lib version 2.3.1.2479 API version 2.3.1.2227".
std::string VersionText(const OstwainPluginInfo& info) {
  char text[160];
  std::snprintf(text, sizeof text, "Lib version %d.%d.%d.%d API version %d.%d.%d.%d",
                info.Byte(0), info.Byte(1), info.Byte(2), static_cast<int>(info.Word(4)),
                info.Byte(8), info.Byte(9), info.Byte(10), static_cast<int>(info.Word(12)));
  return text;
}

}  // namespace

// Assembles four bytes, lowest first: AF 09 00 00 gives 0x09AF, 2479. The casts come before the
// shifts so that a high top byte is not shifted into the sign of an int.
uint32_t OstwainPluginInfo::Word(std::size_t offset) const {
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

OstwainPluginInfo GetExpectedOstwainVersion() {
  OstwainPluginInfo expected;
  constexpr uint8_t kExpected[16] = {2, 3, 1, 0, 0xAF, 0x09, 0, 0,   // 2.3.1, build 2479
                                     2, 3, 1, 0, 0xB3, 0x08, 0, 0};  // 2.3.1, build 2227
  std::memcpy(expected.bytes.data(), kExpected, sizeof kExpected);
  return expected;
}

LVOstwain::LVOstwain(CriticalSection& callbackLock) : callbackLock_(callbackLock) {}

// The callbacks reach this object through g_bound, so the library has to be gone before the object
// is.
LVOstwain::~LVOstwain() { UnloadOstwainLibrary(); }

// The entry point is shared by the process, so it may belong to another binding; the open module
// shows that it is this one's.
bool LVOstwain::IsBound() const { return module_.IsOpen() && g_ostwain.load() != nullptr; }

bool LVOstwain::LoadOstwainLibrary() {
  const std::string& folder = GetConfigurationManager().GetApplicationFolder();
  if (folder.empty()) {
    GetLogManager().LogError(os::kErrorModNotFound, "LoadOstwainLibrary FAILED!");
    return false;
  }
  std::string path = folder;
  // Gives one slash whether or not the folder ends with one: "/app/bin" and "/app/bin/" both lead
  // to "/app/bin/../lib/".
  if (path.back() != '/') path += '/';
  return LoadOstwainLibrary(path + "../lib/" + kLibraryFileName);
}

// Undoes a binding that has claimed g_bound but not finished. It returns false so that each
// failing step can end with a single return.
bool LVOstwain::FailBinding(uint32_t code, const std::string& text) {
  // The text goes in as an argument, so a percent sign in it is not taken for a format.
  GetLogManager().LogError(code, "%s", text.c_str());
  Forget();
  return false;
}

// The order matters: clearing the entry point stops new sends, closing waits for running
// callbacks, and only then is the slot free. The caller must not hold the callback lock, because a
// callback waiting for it would keep the close from ending.
void LVOstwain::Forget() {
  // The library joins its reader threads as it unloads; their callbacks run to their end first.
  g_ostwain = nullptr;
  module_.Close();
  // The exchange needs a variable it can overwrite, and it clears the slot only if this binding
  // holds it.
  LVOstwain* self = this;
  g_bound.compare_exchange_strong(self, nullptr);
}

bool LVOstwain::LoadOstwainLibrary(const std::string& absolutePath) {
  if (absolutePath.empty() || absolutePath.front() != '/') {
    GetLogManager().LogError(os::kErrorModNotFound, "LoadOstwainLibrary FAILED!");
    return false;
  }
  LVOstwain* unbound = nullptr;
  // Also refuses a second load by the same binding. This path returns without Forget, which would
  // tear down the library already in use.
  if (!g_bound.compare_exchange_strong(unbound, this)) {
    GetLogManager().LogError(0, "LoadOstwainLibrary FAILED! A library is bound already");
    return false;
  }
  if (const os::ErrorCode error = module_.Open(absolutePath)) {
    return FailBinding(static_cast<uint32_t>(error), "LoadOstwainLibrary FAILED!");
  }
  const auto info = module_.FunctionNamed<PluginInfoEntry>("pluginInfo");
  if (info == nullptr) {
    return FailBinding(os::kErrorProcNotFound, "LoadOstwainLibrary FAILED!pluginInfo function doesn't found.");
  }
  // Clears what an earlier load left, so a library that fills in only part of the record cannot
  // pass on old values.
  pluginInfo_ = OstwainPluginInfo();
  if (const uint32_t r = info(pluginInfo_.bytes.data(), OstwainPluginInfo::kSize); r != 0) {
    return FailBinding(r, "LoadOstwainLibrary FAILED!PluginInfo return error");
  }
  const OstwainPluginInfo expected = GetExpectedOstwainVersion();
  // Both interface values must match exactly; a newer build is refused just like an older one.
  if (pluginInfo_.InterfaceVersionWord() != expected.InterfaceVersionWord() ||
      pluginInfo_.InterfaceBuild() != expected.InterfaceBuild()) {
    return FailBinding(0, "LoadOstwainLibrary FAILED!Version mismatch! " + VersionText(pluginInfo_));
  }
  const auto entry = module_.FunctionNamed<OstwainEntry>("ostwain");
  if (entry == nullptr) {
    return FailBinding(os::kErrorProcNotFound, "LoadOstwainLibrary FAILED!ostwain function doesn't found.");
  }
  // A callback may come as soon as it is registered, before g_ostwain is set. Deliver needs only
  // g_bound, which is claimed by now.
  OstwainCallback newClient = &OnConnected;
  if (entry(0, 0, 0, 0, OSQ_CONNECT_SET_NEW_CLIENT_CALLBACK, &newClient, 4) != 0) {
    return FailBinding(os::ThreadError(),
                       "LoadOstwainLibrary FAILED! Failed to set new client callback");
  }
  OstwainCallback receive = &OnReceive;
  if (entry(0, 0, 0, 0, OSQ_CONNECT_SET_RETRIEVE_CALLBACK, &receive, 4) != 0) {
    return FailBinding(os::ThreadError(), "LoadOstwainLibrary FAILED! Failed to set receive callback");
  }
  // A library that reports no lost connection still serves: its commands then end at their
  // time-outs.
  OstwainCallback lost = &OnDisconnected;
  if (entry(0, 0, 0, 0, OSQ_CONNECT_SET_DISCONNECT_CALLBACK, &lost, 4) != 0) {
    GetLogManager().LogError(os::ThreadError(), "LoadOstwainLibrary: the library reports no lost connection");
  }
  // Published last: until here SendQuarlenCommand returns 1, so no command goes out before its
  // answer could be received.
  g_ostwain = entry;
  GetLogManager().LogInfo("LVOstwain.dll load completed!Version %s",
                          VersionText(pluginInfo_).substr(std::strlen("Lib version ")).c_str());
  return true;
}

// False means either that the product is off, in which case no library is opened, or that loading
// failed, which has been logged.
bool LVOstwain::InitOstwainLibrary() {
  if (!IsBackupProductEnabled()) return false;
  return LoadOstwainLibrary();
}

void LVOstwain::UnloadOstwainLibrary() {
  // Makes a second call, or one after a failed load, do nothing; the destructor relies on this.
  if (!IsBound()) return;
  Forget();
  GetLogManager().LogInfo("OstwainLibrary unloaded successfully!");
}

void LVOstwain::DispatchUnsolicited(uint32_t connection, uint32_t code, uint32_t, uint32_t value3,
                                    uint32_t value2, const void* buffer, uint32_t size) {
  if (connection == 0 || code != OSQ_STATUS_EVENT_NOTIFICATION) return;
  BackupServersStorage& storage = GetBackupServersStorage();
  for (int i = 0; i < storage.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = storage.GetServer(i);
    // A server entry may be null. The first one with this connection takes the event and the
    // search ends.
    if (server.Get() == nullptr || server->GetConnection() != connection) continue;
    // No command belongs to an event, so the server receives an empty pointer and has to work
    // without one.
    server->Notify(code, value3, value2, buffer, size, SharedPtr<QuarlenCommand>());
    return;
  }
}

uint32_t SendQuarlenCommand(const SharedPtr<QuarlenCommand>& command) {
  const OstwainEntry entry = g_ostwain.load();
  if (entry == nullptr || command.Get() == nullptr) return 1;
  BreviskCommandManager& manager = GetBreviskCommandManager();
  // Registered before the library is called, because the answer can arrive on another thread
  // before the call returns. Unregistered, it would be treated as unsolicited and the command
  // would keep waiting.
  manager.RegisterCommand(command);
  const uint32_t code = command->GetCode();
  GetLogManager().LogInfo("Send command=%s(%u) context=%u connection=0x%x target=%u",
                          GetCommandName(code), code, command->GetContext(),
                          command->GetConnection(), command->GetTarget());
  command->SetSendTick();
  const uint32_t r = entry(command->GetConnection(), command->GetValue2(), command->GetTarget(),
                           command->GetContext(), code, command->GetBuffer(),
                           command->GetBufferSize());
  GetLogManager().LogInfo("Result code=%u for command=%s(%u) context=%u", r, GetCommandName(code),
                          code, command->GetContext());
  // A refused command gets no answer, so it is taken out again. The caller learns of the refusal
  // only from the returned code.
  if (r != 0) manager.RemoveCommand(command);
  return r;
}

// Closes without a command object: the context id is 0 and nothing is registered, so only the
// returned code reports the result.
uint32_t CloseQuarlenConnection(uint32_t connection) {
  const OstwainEntry entry = g_ostwain.load();
  if (entry == nullptr || connection == 0) return 1;
  GetLogManager().LogInfo("Close connection=0x%x", connection);
  return entry(connection, 0, 0, 0, OSQ_CONNECT_FINISH, nullptr, 0);
}

void BindBackupTransport(LVOstwain& binding) { g_transportLoaded = binding.InitOstwainLibrary(); }

// The flag drops after the unload, so it can still read true for a moment while sends are already
// refused.
void ReleaseBackupTransport(LVOstwain& binding) {
  binding.UnloadOstwainLibrary();
  g_transportLoaded = false;
}

bool IsBackupTransportLoaded() { return g_transportLoaded.load(); }
