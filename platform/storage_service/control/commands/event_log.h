#pragma once

#include <cstdint>
#include <string>

#include "platform/storage_service/control/control_reply.h"

namespace storage_service::control {

struct CommandLine;
struct CommandServices;

// The codes of the events the service reports; the console finds an event's text by its code
// and fills it with the event's parameters (several joined by ';').
enum class EventCode : uint32_t {
  kSystemError = 256,   // no parameters shown; the service's own refusals (failed control and
                        // iSCSI logins)
  kServiceStarted = 257,
  kServiceStopped = 258,
  kDeviceAdded = 259,   // device; target
  kDeviceCreateFailed = 260,  // device
  kDeviceRemoved = 261,  // device
  kInitiatorDisconnected = 262,  // initiator; target
  kTargetAdded = 269,    // target; devices
  kTargetAddedEmpty = 270,  // target
  kTargetRemoved = 273,  // target
  kDeviceAddedNoTarget = 274,  // device
};

enum class EventSeverity : uint32_t { kInformation = 1, kWarning = 2, kError = 3 };

// The most events the service keeps; older ones give way to new ones.
inline constexpr std::size_t kMaxEvents = 1000;

// Records an event at the current time (os::CurrentClock) in the service's event log, which
// lives in the control store and is saved with each event. A failed save is logged nowhere
// else and loses only that event. Any thread.
void RecordEvent(CommandServices& services, EventCode code, EventSeverity severity,
                 std::string parameters);

// The answer to "list -what:"events"": an empty "eventUID" gives today's events (local time),
// "-1" yesterday's, "0xffffffff" (or 4294967295) every event kept, and a number the events
// from that one on (the console skips the one it shows already, and finds the numbering
// restarted when even that one is missing). The events follow the status line as lines
//   UID=<n>;code=<n>;sev=<n>;time=<y>-<m>-<d>_<h>:<m>:<s>;msg=<parameters>
// then the day's interval line (for a day asked for) and an empty line.
ControlReply ListEvents(CommandServices& services, const CommandLine& line);

}  // namespace storage_service::control
