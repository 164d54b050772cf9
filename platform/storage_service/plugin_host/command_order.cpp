/*
 * Keeps a device's placed commands in a linked list in the order they are to start, and walks it
 * to decide whether one may run. Arrive links a command and tests it; Finish and Withdraw unlink
 * one and test the waiting ones again. waiting_ counts the placed commands that do not run yet and
 * must change with every start or withdrawal, as it ends the walk in StartReady early.
 */
#include "platform/storage_service/plugin_host/command_order.h"

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace storage_service {
namespace {

bool KeepsOrder(const OrderedCommand& command) {
  return command.attribute == ssc::kTaskOrdered || command.attribute == ssc::kTaskAca;
}

}  // namespace

bool CommandOrder::MayStart(const OrderedCommand& command) const {
  const bool head_of_queue = command.attribute == ssc::kTaskHeadOfQueue;
  bool before = true;  // walking the commands that arrived ahead of `command`
  for (const OrderedCommand* other = head_; other != nullptr; other = other->next) {
    if (other == &command) {
      before = false;
      continue;
    }
    const bool overlaps = other->extent.Overlaps(command.extent);
    // Tested on both sides of `command`, since a head-of-queue command is linked in front of
    // commands that already run.
    if (other->running && overlaps) return false;
    if (!before || head_of_queue) continue;
    // Waiting commands block too: with [0, 8) running and [4, 12) waiting, a later [10, 12) waits,
    // or it would overtake the second.
    if (KeepsOrder(*other) || KeepsOrder(command) || overlaps) return false;
  }
  return true;
}

bool CommandOrder::Arrive(OrderedCommand& command) {
  command.running = false;
  command.placed = false;
  if (command.extent.reach == CommandExtent::Reach::kOwn) return command.running = true;
  command.placed = true;
  if (command.attribute == ssc::kTaskHeadOfQueue) {
    command.previous = nullptr;
    command.next = head_;
    (head_ != nullptr ? head_->previous : tail_) = &command;
    head_ = &command;
  } else {
    command.previous = tail_;
    command.next = nullptr;
    (tail_ != nullptr ? tail_->next : head_) = &command;
    tail_ = &command;
  }
  // MayStart needs the command linked by now: it knows what came ahead by meeting the command
  // itself on its walk.
  command.running = MayStart(command);
  if (!command.running) ++waiting_;
  return command.running;
}

void CommandOrder::Unlink(OrderedCommand& command) {
  (command.previous != nullptr ? command.previous->next : head_) = command.next;
  (command.next != nullptr ? command.next->previous : tail_) = command.previous;
  command.previous = command.next = nullptr;
  command.placed = false;
}

void CommandOrder::StartReady(std::vector<OrderedCommand*>* ready) {
  for (OrderedCommand* command = head_; command != nullptr && waiting_ > 0; command = command->next) {
    if (command->running || !MayStart(*command)) continue;
    // Set before the walk goes on, so that a later command overlapping this one is held back in
    // the same pass.
    command->running = true;
    --waiting_;
    ready->push_back(command);
  }
}

void CommandOrder::Finish(OrderedCommand& command, std::vector<OrderedCommand*>* ready) {
  command.running = false;
  if (!command.placed) return;
  Unlink(command);
  StartReady(ready);
}

bool CommandOrder::Withdraw(OrderedCommand& command, std::vector<OrderedCommand*>* ready) {
  if (!command.placed || command.running) return false;
  Unlink(command);
  --waiting_;
  StartReady(ready);
  return true;
}

}  // namespace storage_service
