/*
 * Keeps the commands that await an answer, by context id, and takes them out when they are
 * removed, when their connection is lost or when they grow too old. A sweeper thread does the last
 * of these at a fixed period. `lock_` guards the table, while `controlLock_` orders starting and
 * stopping the sweeper. One shared manager is made on first use and lives until it is released.
 */
#include "console/backup/client/brevisk_command_manager.h"

#include <cinttypes>
#include <memory>
#include <mutex>
#include <vector>

#include "console/backup/client/command_codes.h"
#include "console/services/log_manager.h"
#include "foundation/sync/critical_section_owner.h"
#include "platform/os/clock.h"
#include "platform/os/waitable.h"
#include "platform/ui/window/window.h"

namespace {

// Logged beside the context id to tell apart two commands that used the same id.
uintptr_t Address(const QuarlenCommand& command) { return reinterpret_cast<uintptr_t>(&command); }

std::mutex instanceLock;
std::unique_ptr<BreviskCommandManager> instance;  // guarded by instanceLock

}  // namespace

BreviskCommandManager::~BreviskCommandManager() {
  // The sweeper works on this object, so it has to be stopped and joined before the members go.
  StopSweeper();
  sweeper_.Join(os::kInfinite);
}

void BreviskCommandManager::RegisterCommand(const SharedPtr<QuarlenCommand>& command) {
  if (command.Get() == nullptr) return;
  CCriticalSectionOwner hold(&lock_);
  // A command with an id already in the table takes the place of the earlier one.
  pending_[command->GetContext()] = command;
  GetLogManager().LogInfo("Register command %s context=%u 0x%" PRIxPTR,
                          GetCommandName(command->GetCode()), command->GetContext(),
                          Address(*command));
}

SharedPtr<QuarlenCommand> BreviskCommandManager::FindCommand(uint32_t context) const {
  CCriticalSectionOwner hold(&lock_);
  const auto found = pending_.find(context);
  // The caller gets its own reference, so the command stays alive even if it is removed right
  // after the lock is freed.
  return found != pending_.end() ? found->second : SharedPtr<QuarlenCommand>();
}

void BreviskCommandManager::RemoveCommand(const SharedPtr<QuarlenCommand>& command) {
  if (command.Get() == nullptr) return;
  CCriticalSectionOwner hold(&lock_);
  const auto found = pending_.find(command->GetContext());
  // Only this command's own entry leaves: a later command registered under the same id stays.
  if (found != pending_.end() && found->second.Get() == command.Get()) pending_.erase(found);
  GetLogManager().LogInfo("Command %s removed context=%u 0x%" PRIxPTR,
                          GetCommandName(command->GetCode()), command->GetContext(),
                          Address(*command));
  TellMainWindow(*command);
}

std::size_t BreviskCommandManager::EndCommandsOf(uint32_t connection) {
  // Without this, 0 would match each command whose connection is 0.
  if (connection == 0) return 0;
  std::vector<SharedPtr<QuarlenCommand>> ended;
  {
    CCriticalSectionOwner hold(&lock_);
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->second.Get() != nullptr && it->second->GetConnection() == connection) {
        // Collected under the lock and completed after it, so a thread woken by the signal does
        // not find the table locked by this call.
        ended.push_back(it->second);
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const SharedPtr<QuarlenCommand>& command : ended) {
    // Marked before the signal, so that whoever waits for completion sees the lost connection on
    // waking.
    command->SetConnectionLost();
    GetLogManager().LogInfo("Command %s ended by its lost connection context=%u 0x%" PRIxPTR,
                            GetCommandName(command->GetCode()), command->GetContext(), Address(*command));
    TellMainWindow(*command);
    command->SignalCompletion();
  }
  return ended.size();
}

bool BreviskCommandManager::StartSweeper(uint32_t periodMs) {
  std::lock_guard<std::mutex> hold(controlLock_);
  if (running_) return false;
  // Must come before `running_` is set again: stopping does not wait, and an old sweeper still in
  // its loop would otherwise carry on beside the new one. Holding `controlLock_` here is no
  // deadlock, as the sweeper does not take it.
  sweeper_.Join(os::kInfinite);  // a sweeper stopped before has ended, or ends now
  periodMs_ = periodMs;
  stop_.Reset();
  // Set before the thread starts, because its loop tests the flag first and would end at once.
  running_ = true;
  const os::ErrorCode started = sweeper_.Start(
      [this] {
        while (running_) {
          Sweep();
          // Waiting on the stop event and not sleeping lets a stop cut the period short.
          os::WaitForOne(stop_, periodMs_);
        }
        return 0u;
      },
      os::ThreadOptions{"backup sweeper"});
  if (started != os::kErrorSuccess) {
    running_ = false;
    GetLogManager().LogError(started, "BreviskCommandManager>>cannot start the sweeper thread");
    return false;
  }
  return true;
}

void BreviskCommandManager::StopSweeper() {
  std::lock_guard<std::mutex> hold(controlLock_);
  // The exchange lets one caller set the event; a stop without a running sweeper does nothing.
  if (running_.exchange(false)) stop_.Set();
}

std::size_t BreviskCommandManager::GetCount() const {
  CCriticalSectionOwner hold(&lock_);
  return pending_.size();
}

void BreviskCommandManager::Sweep() {
  CCriticalSectionOwner hold(&lock_);
  const uint32_t now = os::TickCount();
  for (auto entry = pending_.begin(); entry != pending_.end();) {
    // A reference of its own, since the command is still logged and reported after its entry is
    // erased.
    const SharedPtr<QuarlenCommand> command = entry->second;
    // Unsigned 32-bit difference: the wrap of the tick between send and sweep is harmless.
    const uint32_t age = now - command->GetTick();
    if (age <= kMaxCommandAge) {
      ++entry;
      continue;
    }
    entry = pending_.erase(entry);
    GetLogManager().LogInfo("BreviskCommandManager>>Command %s removed context=%u 0x%" PRIxPTR,
                            GetCommandName(command->GetCode()), command->GetContext(),
                            Address(*command));
    TellMainWindow(*command);
  }
}

void BreviskCommandManager::TellMainWindow(const QuarlenCommand& command) const {
  // Read once, so the handle tested is the handle posted to.
  const ui::WindowHandle window = mainWindow_;
  if (command.IsNotifyOnRemoval() && window != 0) ui::Window::Post(window, kRefreshMessage, 0, 0);
}

// The reference is valid until `ReleaseBreviskCommandManager`; a call after that makes a new
// manager.
BreviskCommandManager& GetBreviskCommandManager() {
  std::lock_guard<std::mutex> hold(instanceLock);
  if (instance == nullptr) {
    instance = std::make_unique<BreviskCommandManager>();
    instance->StartSweeper(BreviskCommandManager::kDefaultSweepPeriod);
  }
  return *instance;
}

void ReleaseBreviskCommandManager() {
  std::unique_ptr<BreviskCommandManager> released;
  {
    std::lock_guard<std::mutex> hold(instanceLock);
    // Moved out under the lock and destroyed after it, because the destructor waits for the
    // sweeper and would hold up other callers meanwhile.
    released = std::move(instance);
  }
}
