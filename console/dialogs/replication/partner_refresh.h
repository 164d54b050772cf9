#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/dialogs/replication/partner_control_interfaces.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/window/messages.h"

namespace os {
class Event;
class Thread;
}
struct PartnerRefreshState;

// What one background poll of the replication manager hands to its window, inside the
// message: the device information reply's XML body and, when it names partners, their control
// addresses (none when they were not asked or not given); or that the server was lost.
struct PartnerRefreshReply {
  bool lost = false;
  std::string deviceInfo;
  std::optional<PartnerControlInterfaces> controlInterfaces;
};

// The replication manager's background refresh: one thread that, every 2000 ms of the current
// clock after its last turn, sends "GetDeviceInfoInXML" for the device id it was last given on
// the server's main connection and, when the reply names partners, asks for their control
// addresses, so that the window never waits for a partner that does not answer. Each reply goes
// to the window as `message` with a PartnerRefreshReply* as its lparam, run on the UI thread
// while the window exists; the thread touches no window and waits for nothing of the UI thread.
// A lost server is handed over once (PartnerRefreshReply::lost) and ends the thread; a pause
// lets the turns pass without a poll. Start, Stop and the destructor belong to the UI thread;
// the rest may be called from any thread.
class PartnerRefresh {
 public:
  static constexpr uint32_t kPollMs = 2000;
  static constexpr uint32_t kStopLimitMs = 10000;

  explicit PartnerRefresh(const HostID& server);
  // Stops the thread.
  ~PartnerRefresh();
  PartnerRefresh(const PartnerRefresh&) = delete;
  PartnerRefresh& operator=(const PartnerRefresh&) = delete;

  // Starts the thread for `window`; its first poll comes at once. False, with
  // a console log line, when no thread could be made.
  bool Start(ui::WindowHandle window, uint32_t message);
  // Asks the thread to stop, ends the pause at once and makes a reply it waits for give way
  // after its current receive attempt, then waits for it at most 10000 ms. A thread still running
  // then is logged ("ReplicationManagerDialog>>Failed to stop background refresh thread!") and
  // left to end on its own with the state it shares: it sends nothing more to the window, and it
  // holds no lock of the control client beyond the receive it was in. Nothing when none runs.
  void Stop();
  bool IsRunning() const;

  void SetPaused(bool paused);
  bool IsPaused() const;
  // The device id the polls ask for; an empty one lets the turns pass without a poll.
  std::string GetDeviceId() const;
  void SetDeviceId(const std::string& id);
  // Set by the window each time it has shown a background reply; a wait takes it (auto reset).
  os::Event& refreshed();

 private:
  std::shared_ptr<PartnerRefreshState> shared_;
  std::unique_ptr<os::Thread> thread_;
};
