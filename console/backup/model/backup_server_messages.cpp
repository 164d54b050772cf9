// What a BackupServer does with the messages its backup server sends.
#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/status_message.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/counted_records.h"
#include "console/backup/model/main_window_messages.h"
#include "console/services/log_manager.h"
#include "foundation/sync/recursive_reader_scopes.h"

// Records the connection that OnClients later hands to each StoragePoolInfo. It is stored even
// without a command; only the answer to the command is skipped then. The result is set before
// SignalCompletion, so that whoever the signal releases finds it already in the response.
void BackupServer::OnConnection(uint32_t connection, const SharedPtr<QuarlenCommand>& command) {
  WriterScope write(lock_);
  GetLogManager().LogInfo("BackupServer::OnConnection(host=%s)", hostId_.GetValueText().c_str());
  connection_ = connection;
  if (command.Get() == nullptr) return;
  if (const SharedPtr<QuarlenResponse> response = command->GetResponse(); response.Get())
    response->SetResult(QuarlenResponse::kResultSuccess);
  command->SignalCompletion();
  command->SetHandled();
}

// Runs one incoming message under the writer lock. The On... handlers below take no lock of their
// own and rely on this one, so they must not be called without it. A code outside the switch is
// logged and otherwise ignored, and its command is left as it is.
void BackupServer::Notify(uint32_t code, uint32_t value3, uint32_t value2, const void* buffer,
                          uint32_t size, const SharedPtr<QuarlenCommand>& command) {
  // This line comes before the lock is taken, so the identity is read through GetHostID; the
  // handlers, already under the lock, read hostId_ directly.
  GetLogManager().LogInfo(
      "BackupServer::Notify(host=%s);  actionCode=%s(0x%x), context=%u buffSize=%u",
      GetHostID().GetValueText().c_str(), GetCommandName(code), code,
      command.Get() != nullptr ? command->GetContext() : 0u, size);
  const backup_wire::Bytes payload = backup_wire::View(buffer, size);
  WriterScope write(lock_);
  switch (code) {
    case OSQ_STATUS_MSG:
      StatusMessageHandling(payload, command, StatusCompletion::kSuccessOrFailure);
      break;
    case OSQ_STATUS_EVENT_NOTIFICATION:
      OnEvent(payload);
      break;
    case OSQ_CLIENT_CONNECT_CLIENT_ACCEPTED:
      OnClientAccepted(value3, value2, command);
      break;
    case OSQ_TEST_ECHO:
      OnEcho(command);
      break;
    case OSQ_BACKUP_SERVER_CLIENTS_LIST:
      OnClients(payload, command);
      break;
    case OSQ_BACKUP_SERVER_VERSION:
      OnVersion(payload, command);
      break;
    case OSQ_BACKUP_SERVER_MAIL_NOTIFICATION_RULE:
      OnMailRule(payload, command);
      break;
    default:
      break;
  }
}

// Shown events are purged on each event message, even one whose payload is then ignored for its
// kind or its missing text.
void BackupServer::OnEvent(backup_wire::Bytes payload) {
  PurgeShownEvents();
  if (EventNotification::KindOf(payload) != EventNotification::kKindShown) return;
  if (!EventNotification::HasText(payload)) {
    GetLogManager().LogInfo("Event dropped: %zu bytes, its text begins at %zu", payload.size(),
                            EventNotification::kTextOffset);
    return;
  }
  // The list is rebuilt as a new object and then swapped in, so a holder of the previous list
  // keeps it unchanged. The size test also keeps the unsigned subtraction from wrapping: at
  // kMaxEvents entries 1 is dropped, at kMaxEvents + 2 entries 3 are, and below kMaxEvents none,
  // which leaves at most kMaxEvents with the new one.
  SharedPtr<EventNotificationList> events(new EventNotificationList());
  // The newest kMaxEvents - 1 stay beside the new one; older ones are dropped first.
  const std::size_t dropped =
      events_->size() >= kMaxEvents ? events_->size() - (kMaxEvents - 1) : 0;
  if (dropped != 0)
    GetLogManager().LogInfo("Events: %zu oldest not shown dropped", dropped);
  events->assign(events_->begin() + static_cast<std::ptrdiff_t>(dropped), events_->end());
  events->push_back(SharedPtr<EventNotification>(new EventNotification(payload)));
  events_ = events;
  // Posted after the swap, so that the window, when it acts on the message, finds the new event in
  // events_.
  PostToConsoleMainFrame(kNewEventMessage);
}

// The session id kept here goes into the StoragePoolInfo objects that OnClients makes, so a client
// list handled before this message gives its pools the earlier id.
void BackupServer::OnClientAccepted(uint32_t value3, uint32_t value2,
                                    const SharedPtr<QuarlenCommand>& command) {
  sessionId_ = value3;
  targetId_ = value2;
  GetLogManager().LogInfo("BackupServer(%s) selfId=%u, targetId=%u", hostId_.GetValueText().c_str(),
                          sessionId_, targetId_);
  CompleteCommand(command, QuarlenResponse::kResultSuccess);
}

// The echo changes nothing in the server; the window is asked to refresh only for a command that
// wants a notice on its removal.
void BackupServer::OnEcho(const SharedPtr<QuarlenCommand>& command) {
  if (command.Get() != nullptr && command->IsNotifyOnRemoval())
    PostToConsoleMainFrame(kRefreshMessage);
  CompleteCommand(command, QuarlenResponse::kResultSuccess);
}

// A payload too short for its count gives no list at all: nothing is added and the command is not
// completed here. Otherwise the online entries are appended to the members in the order received,
// and the command is completed after the last one.
void BackupServer::OnClients(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command) {
  const std::optional<std::vector<BACKUP_SERVER_CLIENT_INFO>> clients =
      backup_lists::ReadCountedRecords<BACKUP_SERVER_CLIENT_INFO>(payload, "Client list");
  if (!clients) return;
  GetLogManager().LogInfo("Received clients for %s count=%d  ", hostId_.GetValueText().c_str(),
                          static_cast<int>(clients->size()));
  for (const BACKUP_SERVER_CLIENT_INFO& client : *clients) {
    // A pool needs the connection and session to be reached through, an agent only the identity of
    // its server. Offline entries and entries of other types end up in the log line alone.
    if (client.GetClientType() == BACKUP_SERVER_CLIENT_INFO::kTypeStoragePool) {
      SharedPtr<StoragePoolInfo> pool(new StoragePoolInfo(client, connection_, sessionId_));
      if (client.IsOnline()) storagePools_.push_back(pool);
    } else if (client.GetClientType() == BACKUP_SERVER_CLIENT_INFO::kTypeAgent && client.IsOnline()) {
      agents_.push_back(SharedPtr<AgentInfo>(new AgentInfo(client, hostId_)));
    }
    GetLogManager().LogInfo("CLient type=%u id=%u online=%s", client.GetClientType(),
                            client.GetClientID(), client.IsOnline() ? "true" : "false");
  }
  CompleteCommand(command, QuarlenResponse::kResultSuccess);
}

// Three outcomes: a record of the wrong size is logged and dropped, with the command left open; an
// accepted version is stored and completes the command; another version fails the command and
// leaves versionInfo_ at its former value.
void BackupServer::OnVersion(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command) {
  BackupServerVersionInfo version;
  if (!version.Assign(payload)) {
    GetLogManager().LogInfo("Version record dropped: %zu bytes, %zu expected", payload.size(),
                            BackupServerVersionInfo::kSize);
    return;
  }
  if (version.IsAccepted()) {
    versionInfo_ = version;
    CompleteCommand(command, QuarlenResponse::kResultSuccess);
    return;
  }
  // The mismatch text is set before CompleteCommand, so that it is in place once the command
  // counts as finished. Both the command and its response can be empty.
  if (command.Get() != nullptr && command->GetResponse().Get() != nullptr)
    command->GetResponse()->SetOutcome(QuarlenResponse::kResultFailed, version.GetMismatchText());
  CompleteCommand(command, QuarlenResponse::kResultFailed);
}

// A record of the wrong size leaves the present rule and the command alone; a good one replaces
// the rule with a newly made object.
void BackupServer::OnMailRule(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command) {
  _PARAM_OSQ_MAIL_NOTIFICATION_RULE record;
  if (!record.Assign(payload)) {
    GetLogManager().LogInfo("Mail notification rule dropped: %zu bytes, %zu expected",
                            payload.size(), _PARAM_OSQ_MAIL_NOTIFICATION_RULE::kSize);
    return;
  }
  SetMailNotificationRule(SharedPtr<MailNotificationRule>(new MailNotificationRule(record)));
  CompleteCommand(command, QuarlenResponse::kResultSuccess);
}
