#pragma once

#include <cstdint>

#include "foundation/delegates/quarlen_response.h"
#include "foundation/memory/shared_ptr.h"

// The notifications that the backup transport delivers to the backup model objects.
class ICallbackNotify {
 public:
  virtual ~ICallbackNotify() = default;
  virtual void OnConnection(uint32_t value, SharedPtr<QuarlenCommand> command) = 0;
  virtual void Notify(uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5,
                      SharedPtr<QuarlenCommand> command) = 0;
};

// The transport's view of a receiver of server messages.
class IDelegateBase {
 public:
  virtual void OnConnection(uint32_t value, SharedPtr<QuarlenCommand> command) = 0;
  virtual void Notify(uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5,
                      SharedPtr<QuarlenCommand> command) = 0;
  virtual ~IDelegateBase() = default;
};

// Hands the transport's messages to a model object T (which implements ICallbackNotify) and
// keeps T alive as long as the adapter lives. Runs on the transport's delivery thread; T guards
// its own state.
template <class T>
class CallbackBaseDelegate : public IDelegateBase {
 public:
  explicit CallbackBaseDelegate(const SharedPtr<T>& target) : target_(target) {}

  void OnConnection(uint32_t value, SharedPtr<QuarlenCommand> command) override {
    Receiver()->OnConnection(value, command);
  }
  void Notify(uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5,
              SharedPtr<QuarlenCommand> command) override {
    Receiver()->Notify(v1, v2, v3, v4, v5, command);
  }

 private:
  ICallbackNotify* Receiver() const { return static_cast<ICallbackNotify*>(target_.Get()); }
  SharedPtr<T> target_;
};
