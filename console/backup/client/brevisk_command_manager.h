#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "console/backup/client/quarlen_command.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/critical_section.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/ui/window/messages.h"

// The backup commands that are on the wire, by context id, so that the transport's callbacks
// find the command an answer belongs to; a sweeper thread drops the commands that were never
// answered. When a command whose notify-on-removal flag is set leaves the table, the main window
// gets kRefreshMessage (posted, never sent: the manager never waits for a window).
//
// Every member may be called from any thread; the table is guarded by the manager's lock, which
// is taken after the transport's callback lock and before a model object's lock. The sweeper
// runs on the current clock (platform/os/clock.h) and stops cooperatively when the manager is
// destroyed.
class BreviskCommandManager {
 public:
  static constexpr uint32_t kDefaultSweepPeriod = 300000;  // ms
  // A command older than this (ms since its send) is dropped by the next sweep.
  static constexpr uint32_t kMaxCommandAge = 180000;
  // WM_APP + 0x11: the main window refreshes its backup views.
  static constexpr uint32_t kRefreshMessage = 0x8011;

  BreviskCommandManager() = default;
  BreviskCommandManager(const BreviskCommandManager&) = delete;
  BreviskCommandManager& operator=(const BreviskCommandManager&) = delete;
  // Stops the sweeper and waits for its thread to end.
  virtual ~BreviskCommandManager();

  // Stores the command under its context id; an entry with the same id is replaced.
  void RegisterCommand(const SharedPtr<QuarlenCommand>& command);
  // The pending command with that id; empty when none.
  SharedPtr<QuarlenCommand> FindCommand(uint32_t context) const;
  // Takes the command's entry out of the table (nothing when it is no longer there), logs it and
  // tells the main window when the command asks for it, also when the entry was already gone.
  // An empty pointer does nothing.
  void RemoveCommand(const SharedPtr<QuarlenCommand>& command);

  // Starts the sweeper: a sweep at once and then one every `periodMs` on the current clock.
  // False when it already runs or its thread cannot be made.
  bool StartSweeper(uint32_t periodMs);
  // Asks the sweeper to end; it does after its current sweep or wait.
  void StopSweeper();

  // The window that receives kRefreshMessage; 0 (the default) for none. The shell sets its main
  // window here once the window exists and 0 before it is destroyed.
  void SetMainWindow(ui::WindowHandle window) { mainWindow_ = window; }

  // Ends every pending command sent on `connection`, whose server has gone: each is marked lost
  // and leaves the table as RemoveCommand takes it out, and its waiter wakes. The number ended.
  std::size_t EndCommandsOf(uint32_t connection);

  // The number of pending commands.
  std::size_t GetCount() const;

 private:
  void Sweep();
  void TellMainWindow(const QuarlenCommand& command) const;

  mutable CriticalSection lock_;
  std::map<uint32_t, SharedPtr<QuarlenCommand>> pending_;  // guarded by lock_
  std::mutex controlLock_;  // serialises starting and stopping the sweeper
  std::atomic<bool> running_{false};
  os::Thread sweeper_;
  uint32_t periodMs_ = kDefaultSweepPeriod;
  os::Event stop_{os::EventReset::kManual, false};
  std::atomic<ui::WindowHandle> mainWindow_{0};
};

// The process-wide manager; the first call makes it and starts its sweeper with the default
// period. Safe when several threads ask at once.
BreviskCommandManager& GetBreviskCommandManager();

// Destroys the process-wide manager (at application exit); a later call of
// GetBreviskCommandManager makes a new one.
void ReleaseBreviskCommandManager();
