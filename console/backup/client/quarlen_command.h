#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "console/backup/client/quarlen_response.h"
#include "foundation/delegates/callback_base_delegate.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/critical_section.h"
#include "platform/os/sync.h"

// Named values of an answer (text key, text value).
class CommandResponse {
 public:
  // Empty text when the key is missing.
  std::string GetValue(const std::string& key) const;
  void SetValue(const std::string& key, const std::string& value);

 private:
  std::map<std::string, std::string> values_;
};

// One backup command on its way to a backup server and back: the code and a payload lent by the
// sender, the addressing values, the receiver that turns the answer into model data, the
// completion event the sender waits on and the response in which the receiver leaves the
// outcome. Always held through SharedPtr<QuarlenCommand>: the sender, the command manager's
// pending table and a receiver during its call share it.
//
// The sender sets the code, payload, addressing and receiver before it sends and does not
// change them afterwards; from then on any thread may read them. The tick, the error text, the
// reply values and the flags may be used from any thread.
class QuarlenCommand {
 public:
  // The source of context ids: 1, 2, ... 0xFFFFFFFE and then 1 again (0 and 0xFFFFFFFF are never
  // handed out), one process-wide counter advanced atomically.
  class ContextGenerator {
   public:
    virtual ~ContextGenerator() = default;
    static uint32_t Next();
    // Makes the counter hold `next` (as if it had counted there), so that tests reach the wrap.
    static void Restart(uint32_t next);
  };

  // With the caller's response, or (second form) with a fresh one of its own.
  explicit QuarlenCommand(const SharedPtr<QuarlenResponse>& response);
  QuarlenCommand();
  QuarlenCommand(const QuarlenCommand&) = delete;
  QuarlenCommand& operator=(const QuarlenCommand&) = delete;
  // Deletes the receiver.
  virtual ~QuarlenCommand();

  uint32_t GetContext() const { return context_; }
  uint32_t GetCode() const { return code_; }
  void SetCode(uint32_t code) { code_ = code; }

  // The payload is lent: the command never owns or frees it.
  const void* GetBuffer() const { return buffer_; }
  uint32_t GetBufferSize() const { return bufferSize_; }
  void SetBuffer(const void* buffer, uint32_t size);

  uint32_t GetConnection() const { return connection_; }
  void SetConnection(uint32_t connection) { connection_ = connection; }
  uint32_t GetValue2() const { return value2_; }
  void SetValue2(uint32_t value2) { value2_ = value2; }
  uint32_t GetTarget() const { return target_; }
  void SetTarget(uint32_t target) { target_ = target; }

  std::string GetErrorText() const;
  void SetErrorText(const std::string& text);

  // The receiver of the answer, owned by the command (a previous one is deleted); null when none.
  IDelegateBase* GetReceiver() const { return receiver_.get(); }
  void SetReceiver(IDelegateBase* receiver);

  // The completion event: manual reset, not set until a receiver completes the command.
  os::Event& GetCompletionEvent() { return completion_; }
  void SignalCompletion() { completion_.Set(); }

  std::string GetReplyValue(const std::string& key) const;
  void SetReplyValue(const std::string& key, const std::string& value);

  SharedPtr<QuarlenResponse> GetResponse() const { return response_; }

  // The tick of the current clock at construction, replaced by SetSendTick at the send.
  uint32_t GetTick() const;
  void SetSendTick();

  // When set, the main window is told when the command leaves the pending table.
  bool IsNotifyOnRemoval() const { return notifyOnRemoval_; }
  void SetNotifyOnRemoval(bool notify) { notifyOnRemoval_ = notify; }

  // Set by a receiver once an answer has completed the command.
  bool IsHandled() const { return handled_; }
  void SetHandled(bool handled = true) { handled_ = handled; }

  // Set when the connection the command went out on was lost before its answer came: its wait
  // ends then, not at its time-out.
  bool IsConnectionLost() const { return connectionLost_; }
  void SetConnectionLost() { connectionLost_ = true; }

 private:
  const uint32_t context_;
  uint32_t code_ = 0;
  const void* buffer_ = nullptr;
  uint32_t bufferSize_ = 0;
  uint32_t connection_ = 0;
  uint32_t value2_ = 0;
  uint32_t target_ = 0;
  std::unique_ptr<IDelegateBase> receiver_;
  os::Event completion_{os::EventReset::kManual, false};
  SharedPtr<QuarlenResponse> response_;
  mutable CriticalSection lock_;
  std::string errorText_;    // guarded by lock_
  CommandResponse replies_;  // guarded by lock_
  uint32_t tick_;            // guarded by lock_
  std::atomic<bool> notifyOnRemoval_{false};
  std::atomic<bool> handled_{false};
  std::atomic<bool> connectionLost_{false};
};
