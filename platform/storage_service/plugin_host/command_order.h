// The order in which a device's commands may run, whatever session or connection they came
// on: two commands that reach a common block never run at the same time and start in the order
// they arrived; an ORDERED (or ACA) command waits for every command before it and holds back
// every command after it; a HEAD OF QUEUE command goes ahead of every waiting command and waits
// only for the running ones that reach its blocks. Commands of the plug-in's own (vendor-
// specific) kind are not ordered here.
//
// Not thread-safe: its owner (one per device) calls it under its own lock. The commands are the
// caller's, linked in while placed; a command is placed by Arrive until Finish or Withdraw.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/storage_service/plugin_host/command_extent.h"

namespace storage_service {

struct OrderedCommand {
  CommandExtent extent;
  uint32_t attribute = 0;  // ssc::kTask*
  bool placed = false;
  bool running = false;
  OrderedCommand* previous = nullptr;
  OrderedCommand* next = nullptr;
};

class CommandOrder {
 public:
  CommandOrder() = default;
  CommandOrder(const CommandOrder&) = delete;
  CommandOrder& operator=(const CommandOrder&) = delete;

  // Places a command that has arrived. True when it may start now: it then counts as running.
  // False when it waits: a later Finish or Withdraw hands it out as ready.
  bool Arrive(OrderedCommand& command);

  // A command that was given to run has ended: it leaves, and the waiting commands that may
  // start now are appended to `ready` in their order, each counting as running.
  void Finish(OrderedCommand& command, std::vector<OrderedCommand*>* ready);

  // Takes a waiting command out (it was aborted before it ran): true, with `ready` as for
  // Finish. False, with nothing changed, when it runs already or is not placed.
  bool Withdraw(OrderedCommand& command, std::vector<OrderedCommand*>* ready);

  // Whether no command is placed.
  bool empty() const { return head_ == nullptr; }

 private:
  bool MayStart(const OrderedCommand& command) const;
  void Unlink(OrderedCommand& command);
  void StartReady(std::vector<OrderedCommand*>* ready);

  OrderedCommand* head_ = nullptr;
  OrderedCommand* tail_ = nullptr;
  size_t waiting_ = 0;
};

}  // namespace storage_service
