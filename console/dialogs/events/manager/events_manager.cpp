/*
 * Turns the events newer than a stored per-server mark into pop-ups. ProcessServerEvents queries
 * from that mark, and the distance between the newest UID and the mark decides between nothing,
 * single pop-ups and one summary. The pop-ups are first collected as plain kind and text pairs,
 * then the mark is stored, and only then does Announce show them or post them to the
 * user-interface thread. That split lets the check run on a refresh thread without touching a
 * window.
 */
#include "console/dialogs/events/manager/events_manager.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/events/server_event_descriptor.h"
#include "console/model/events/server_events_reader.h"
#include "console/model/server_events.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_notification.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/app/ui_thread.h"

namespace {

constexpr uint8_t kInformation = 1;
constexpr uint8_t kWarning = 2;
constexpr uint8_t kError = 3;

enum class PopupKind { kSummary, kInformation, kWarning, kError };
using Popups = std::vector<std::pair<PopupKind, std::string>>;

// Guards the pointer only while the manager is made or deleted, not the use of the returned
// reference. A reference must not be used after DestroyEventsManager; a later GetEventsManager
// makes a new manager.
std::mutex managerLock;
std::unique_ptr<EventsManager> manager;

// The pop-up an event of `severity` gets under `options`, if any.
bool PopupOf(uint8_t severity, const OptionsNotification::PopupSettings& options, PopupKind* kind) {
  // An option counts as on only when it is exactly 1. `*kind` is written only when the result is
  // true, so callers must test the result first.
  if (severity == kInformation && options.info == 1) *kind = PopupKind::kInformation;
  else if (severity == kWarning && options.warning == 1) *kind = PopupKind::kWarning;
  else if (severity == kError && options.error == 1) *kind = PopupKind::kError;
  else return false;
  return true;
}

void ShowPopups(const Popups& popups) {
  NotificationManager& notifications = GetNotificationManager();
  for (const auto& [kind, text] : popups) {
    switch (kind) {
      case PopupKind::kSummary: notifications.ShowInformationPopup(text, EventsManager::kPopupMs); break;
      case PopupKind::kInformation: notifications.ShowInformationEventPopup(text, EventsManager::kPopupMs); break;
      case PopupKind::kWarning: notifications.ShowWarningEventPopup(text, EventsManager::kPopupMs); break;
      case PopupKind::kError: notifications.ShowErrorEventPopup(text, EventsManager::kPopupMs); break;
    }
  }
}

// The refresh thread only posts the pop-ups: windows are made on the user-interface thread.
void Announce(Popups popups) {
  if (popups.empty()) return;
  if (ui::IsUiThread()) {
    ShowPopups(popups);
    return;
  }
  // The closure owns the texts, because the caller's list is gone by the time the user-interface
  // thread runs it.
  ui::PostToUiThread([popups = std::move(popups)] { ShowPopups(popups); });
}

}  // namespace

EventsManager& GetEventsManager() {
  std::lock_guard<std::mutex> hold(managerLock);
  if (!manager) manager = std::make_unique<EventsManager>();
  return *manager;
}

void DestroyEventsManager() {
  std::lock_guard<std::mutex> hold(managerLock);
  manager.reset();
}

std::string EventsManager::ServerKey(const HostID& host) {
  return host.GetHostName().empty() ? host.GetIPAddressText() : host.GetHostName();
}

bool EventsManager::CheckServerEvents(const HostID& host) {
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(host, connection) || connection.Get() == nullptr ||
      connection->GetState() != 0) {
    return false;
  }
  return ProcessServerEvents(connection);
}

bool EventsManager::ProcessServerEvents(const SharedPtr<Connection>& connection) {
  const SharedPtr<ServerEvents> events = connection->GetServerEvents();
  // Events that were never loaded are no failure: the result is true and the stored mark stays
  // untouched.
  if (events.Get() == nullptr || !events->IsLoaded()) return true;
  const HostID host = connection->GetHostID();
  OptionsNotification& notification = GetConfigurationManager().GetNotificationOptions();
  const std::string key = ServerKey(host);
  OptionsNotification::EventMark mark = notification.GetEventMark(key);
  const OptionsNotification::PopupSettings options = notification.GetPopupSettings(key);

  Popups popups;
  IServerEventsReader* reader = events->GetReader();
  bool loaded = events->Query(host, mark.lastId, false) && reader != nullptr;
  ServerEventDescriptor newest;
  int32_t count = loaded ? reader->GetEventCount() : 0;
  // The last event of the list is taken as the newest, so the code relies on the reader's
  // ascending order.
  if (count > 0) reader->GetEvent(static_cast<uint32_t>(count - 1), newest);
  // The signed result shows the direction: mark 10 and newest 13 give 3, while mark 500 and newest
  // 3 give -497.
  int32_t difference = static_cast<int32_t>(newest.GetUID() - static_cast<uint32_t>(mark.lastId));
  // A newest event below the last one announced: the server numbers its events anew (its event
  // log was cleared); announcing starts again from the beginning of its numbering.
  if (loaded && difference < 0 && mark.lastId != 0) {
    // The mark goes back to 0 only once this second query has succeeded. If it fails, the old mark
    // is kept and the next check can detect the renumbering again.
    loaded = events->Query(host, 0, false);
    if (loaded) mark.lastId = 0;
    count = loaded ? reader->GetEventCount() : 0;
    // Without this, an empty second answer would leave the UID of the first one in `newest`.
    newest.Clear();
    if (count > 0) reader->GetEvent(static_cast<uint32_t>(count - 1), newest);
    difference = static_cast<int32_t>(newest.GetUID());
  }
  if (loaded) {
    PopupKind kind;
    if (difference > 3) {
      if (options.info == 1) {
        popups.emplace_back(PopupKind::kSummary,
                            GetLocalizationManager().FormatText(
                                "IDS_MSG_ERR_EVENT_NOTIFICATION_NEW_NOT_READ_EVENTS", difference, key));
      }
      // The mark advances even with information off, so skipped events are not announced later
      // when the option is turned on.
      mark.lastId = static_cast<int32_t>(newest.GetUID());
    } else if (difference >= 2) {
      // Starting from the newest UID moves the mark forward even when the loop below does not run.
      uint32_t lastRead = newest.GetUID();
      // Two or three events are shown one by one, oldest first, only with information on.
      for (int32_t k = difference; k >= 1 && options.info == 1; --k) {
        ServerEventDescriptor event;
        // The index counts back from the end: with UIDs 10 to 13 listed and a difference of 3, it
        // runs 1, 2, 3 and reads 11, 12, 13. A list shorter than the UID gap would give a negative
        // index, which is skipped.
        if (count - k < 0 || !reader->GetEvent(static_cast<uint32_t>(count - k), event)) continue;
        lastRead = event.GetUID();
        if (PopupOf(event.GetSeverity(), options, &kind)) popups.emplace_back(kind, event.GetMessage());
      }
      mark.lastId = static_cast<int32_t>(lastRead);
    } else if (difference == 1) {
      // A single event depends only on the option of its own severity, so an error shows even with
      // information off.
      mark.lastId = static_cast<int32_t>(newest.GetUID());
      if (PopupOf(newest.GetSeverity(), options, &kind)) popups.emplace_back(kind, newest.GetMessage());
    }
  }
  // Reached after a failed query too, which then writes back the mark as it was read.
  notification.SetEventMark(key, mark.lastId, mark.lastConnectData);
  notification.SetPopupSettings(key, options.show, options.allevent, options.info, options.warning,
                                options.error);
  Announce(std::move(popups));
  return true;
}
