#pragma once

#include <cstdint>
#include <vector>

#include "foundation/delegates/callback_base_delegate.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/critical_section.h"

// The receivers of backup answers that add nothing to ICallbackNotify.
class ICommandReceiver : public ICallbackNotify {};

// The receiver of the command that fetches an agent's log file: keeps the log data of the last
// OSQ_CLIENT_LOGS. It never marks its command handled, so a further log message for the same
// command can still arrive; the data is replaced and handed out under the receiver's lock, and
// a buffer once handed out never changes, so a reader keeps a consistent copy while it writes.
class BreviskLogReceiver : public ICommandReceiver {
 public:
  using LogData = std::vector<uint8_t>;
  // OSQ_CLIENT_LOGS: n (u32) at 0, the data from 260.
  static constexpr std::size_t kLengthOffset = 0;
  static constexpr std::size_t kDataOffset = 260;

  BreviskLogReceiver() = default;
  BreviskLogReceiver(const BreviskLogReceiver&) = delete;
  BreviskLogReceiver& operator=(const BreviskLogReceiver&) = delete;
  ~BreviskLogReceiver() override = default;

  // OSQ_STATUS_MSG for the get-logs command and OSQ_CLIENT_LOGS; a log whose length runs past
  // the payload is dropped with a log line.
  void Notify(uint32_t code, uint32_t value3, uint32_t value2, const void* buffer, uint32_t size,
              const SharedPtr<QuarlenCommand>& command) override;
  // Does nothing.
  void OnConnection(uint32_t connection, const SharedPtr<QuarlenCommand>& command) override;

  // The last log data received (never changed afterwards); empty pointer before the first.
  SharedPtr<LogData> GetData() const;
  uint32_t GetSize() const;

 private:
  void OnStatus(const void* buffer, uint32_t size, const SharedPtr<QuarlenCommand>& command);
  void OnLogs(const void* buffer, uint32_t size, const SharedPtr<QuarlenCommand>& command);

  mutable CriticalSection lock_;
  SharedPtr<LogData> data_;  // guarded by lock_
};
