#pragma once

// The callbacks through which providers hand instances to the framework. Each handle call gives
// the instance over to the receiver, which then owns it. The typed handlers are thin views of
// one receiver object that the framework owns; a provider keeps an Indication_Handler until it
// destroys it (which ends that subscription), and never keeps the other handlers beyond the call
// they came with. Which thread calls `handle` is the provider's business; receivers are safe
// to call from any thread.

#include "platform/cim/framework/instance.h"

namespace cimple {

// The framework's side of a handler.
class Instance_Receiver {
 public:
  virtual ~Instance_Receiver() = default;
  // Takes `instance` over (null is ignored).
  virtual void receive(Instance* instance) = 0;
};

// The framework's side of an indication subscription.
class Indication_Receiver : public Instance_Receiver {
 public:
  // Called once, when the provider destroys its handler.
  virtual void subscription_ended() = 0;
};

template <class T>
class Enum_Instances_Handler {
 public:
  explicit Enum_Instances_Handler(Instance_Receiver* receiver) : receiver_(receiver) {}
  Enum_Instances_Handler(const Enum_Instances_Handler&) = delete;
  Enum_Instances_Handler& operator=(const Enum_Instances_Handler&) = delete;

  // Hands `instance` over to the framework.
  void handle(T* instance) { receiver_->receive(instance); }

 private:
  Instance_Receiver* receiver_;
};

template <class T>
using Enum_References_Handler = Enum_Instances_Handler<T>;
template <class T>
using Enum_Associators_Handler = Enum_Instances_Handler<T>;
template <class T>
using Enum_Associator_Names_Handler = Enum_Instances_Handler<T>;

template <class T>
class Indication_Handler {
 public:
  explicit Indication_Handler(Indication_Receiver* receiver) : receiver_(receiver) {}
  ~Indication_Handler() { receiver_->subscription_ended(); }
  Indication_Handler(const Indication_Handler&) = delete;
  Indication_Handler& operator=(const Indication_Handler&) = delete;

  // Delivers one indication; the receiver takes it over.
  void handle(T* indication) { receiver_->receive(indication); }

 private:
  Indication_Receiver* receiver_;
};

}  // namespace cimple
