#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class Connection;
class HostID;

// Announces a server's new events after each of its refreshes: it asks the server for the
// events since the last one announced and shows them as pop-ups by the server's pop-up options,
// one pop-up per event for up to three new ones, a summary for more. What it remembers per
// server (the last announced UID and the pop-up options) lives in the console configuration's
// notification section (OptionsNotification), keyed by ServerKey, so it survives restarts and
// is shared with the pop-up options dialog.
//
// One per process, without state of its own. The checks run on the thread that refreshes the
// servers; the pop-ups are made on the user-interface thread (posted there from any other).
class EventsManager {
 public:
  EventsManager() = default;
  virtual ~EventsManager() = default;
  EventsManager(const EventsManager&) = delete;
  EventsManager& operator=(const EventsManager&) = delete;

  // False, doing nothing, when the server has no connection or it is not connected; else the
  // result of ProcessServerEvents.
  bool CheckServerEvents(const HostID& host);
  // Announces the new events of a connected server; true.
  bool ProcessServerEvents(const SharedPtr<Connection>& connection);

  // The server's key in the notification section: its host name, or its address's text when it
  // has none.
  static std::string ServerKey(const HostID& host);

  // How long an event's pop-up stays.
  static constexpr int kPopupMs = 4000;
};

// The console's events manager, made on first use (any thread); DestroyEventsManager deletes it
// at exit.
EventsManager& GetEventsManager();
void DestroyEventsManager();
