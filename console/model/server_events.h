#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "foundation/memory/shared_ptr.h"

class HostID;
class IServerEventsReader;
class ServerEventsReceiver;

// The events of one server, asked for with "getEvents" into its receiver (the lines of the
// answer; console/model/events/server_events_receiver.h), and whether the server answers that
// command at all: load state 0 not loaded, 1 loaded, 2 the server refused the first query.
// Owned by the server's Connection; no lock: a load or query fills the receiver on the thread it
// runs on (a background query on the task manager's worker while the caller waits), and the
// reader is read only after it has returned.
class ServerEvents {
 public:
  ServerEvents();
  virtual ~ServerEvents();
  ServerEvents(const ServerEvents&) = delete;
  ServerEvents& operator=(const ServerEvents&) = delete;

  // The events were loaded (load state 1).
  bool IsLoaded() const { return loadState_ == 1; }
  int32_t GetLoadState() const { return loadState_; }
  // The events of the last load or query; null when there is no receiver.
  IServerEventsReader* GetReader() const;

  // The first query of `host`'s events, every event it keeps (UID text "0xffffffff"), on the
  // calling thread; true when the server answered OK. A command that was not carried leaves the
  // load state as it was; an error status makes it 2.
  bool Load(const HostID& host);
  // A later query of the events from `firstEventUid` on (0: the events of the current day), in
  // the foreground on the calling thread or, `inBackground`, behind the task manager's wait.
  // True when the command was carried, whatever the server answered; a command not carried (or
  // a wait the task manager refused to run) reports the server's connection as lost and gives
  // false. The load state is not touched.
  bool Query(const HostID& host, uint32_t firstEventUid, bool inBackground);
  // The events of the whole day `dayOffset` days from today (0 today, -1 the day before), as
  // Query otherwise. The server tells a day from a UID by the sign of the key, so a UID is never
  // sent signed.
  bool QueryDay(const HostID& host, int32_t dayOffset, bool inBackground);

 private:
  // Sends "getEvents" with `uid` as its "eventUID" (empty: the current day).
  bool Send(const HostID& host, const std::string& uid, bool inBackground);

  int32_t loadState_ = 0;
  SharedPtr<ServerEventsReceiver> receiver_;
};

// What a query of server events needs of the console controller, which installs itself: running
// a command behind the task manager's wait on the active window, and reporting a server whose
// connection was lost. Without it, a background query runs in the foreground and a loss is
// reported to nobody.
class IServerEventsHost {
 public:
  virtual ~IServerEventsHost() = default;
  // Runs `command` on a worker behind the wait and returns once it has ended; false when the
  // task manager is busy with another session and `command` did not run.
  virtual bool RunBehindWait(const std::function<void()>& command) = 0;
  virtual void ReportLostConnection(const HostID& host) = 0;
};
// Any thread; `host` must outlive its installation (null removes it).
void SetServerEventsHost(IServerEventsHost* host);
