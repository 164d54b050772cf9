#pragma once

#include <cstdint>

#include "foundation/delegates/quarlen_response.h"
#include "foundation/memory/shared_ptr.h"

// The messages that the backup transport delivers to a backup model object: `code` is the
// message's command code, `value3` and `value2` the transport's pass-through ids (addressee and
// sender), `buffer` and `size` the payload, valid only during the call, and `command` the pending
// command the message answers (empty for a message that answers none). Called on the
// transport's delivery thread, one delivery at a time; the object guards its own state.
class ICallbackNotify {
 public:
  virtual ~ICallbackNotify() = default;
  virtual void Notify(uint32_t code, uint32_t value3, uint32_t value2, const void* buffer,
                      uint32_t size, const SharedPtr<QuarlenCommand>& command) = 0;
  virtual void OnConnection(uint32_t connection, const SharedPtr<QuarlenCommand>& command) = 0;
};

// The transport's view of a pending command's receiver.
class IDelegateBase {
 public:
  virtual void OnConnection(uint32_t connection, const SharedPtr<QuarlenCommand>& command) = 0;
  virtual void Notify(uint32_t code, uint32_t value3, uint32_t value2, const void* buffer,
                      uint32_t size, const SharedPtr<QuarlenCommand>& command) = 0;
  virtual ~IDelegateBase() = default;
};

// Hands the transport's messages to a model object T (which implements ICallbackNotify) and
// keeps T alive as long as the adapter lives, unchanged arguments and all.
template <class T>
class CallbackBaseDelegate : public IDelegateBase {
 public:
  explicit CallbackBaseDelegate(const SharedPtr<T>& target) : target_(target) {}

  void OnConnection(uint32_t connection, const SharedPtr<QuarlenCommand>& command) override {
    Receiver()->OnConnection(connection, command);
  }
  void Notify(uint32_t code, uint32_t value3, uint32_t value2, const void* buffer, uint32_t size,
              const SharedPtr<QuarlenCommand>& command) override {
    Receiver()->Notify(code, value3, value2, buffer, size, command);
  }

 private:
  ICallbackNotify* Receiver() const { return static_cast<ICallbackNotify*>(target_.Get()); }
  SharedPtr<T> target_;
};
