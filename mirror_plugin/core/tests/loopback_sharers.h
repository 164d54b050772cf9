// Sharers that hand a lock command straight to the partner's lock object, as the partner
// command's receiver would on the partner's node, so that two or three lock objects of one
// process stand for the nodes of a device. Each counts what it sent, can be made unreachable or
// made to lose its commands, and can run hooks before and after it delivers.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/core/distributed_single_writer_lock.h"

namespace duplane::testing {

// What a loopback sharer does besides delivering.
struct LoopbackLink {
  std::atomic<bool> valid{true};       // IsConnectionValid
  std::atomic<bool> delivered{true};   // false: SendCommand reports it was not delivered
  std::array<std::atomic<int>, 5> sent{};  // by command id 1..4
  std::function<void()> before_delivery;  // set before the threads start
  std::function<void()> after_delivery;

  int Sent(uint32_t command) const { return sent[command].load(); }
  // Counts the command; false when it is lost.
  bool Send(uint32_t command) {
    ++sent[command < sent.size() ? command : 0];
    if (!delivered) return false;
    if (before_delivery) before_delivery();
    return true;
  }
};

class LoopbackSectionSharer final : public CDistributedCriticalSectionSharer, public LoopbackLink {
 public:
  // Stands on the node of `sender_id` for the partner `partner` (null: the partner has no
  // section with the id, and answers 4).
  LoopbackSectionSharer(uint32_t partner_id, uint32_t sender_id,
                        CDistributedCriticalSection* partner)
      : CDistributedCriticalSectionSharer(partner_id), sender_id_(sender_id), partner_(partner) {}
  bool SendCommand(uint16_t, uint32_t command, uint16_t entry, uint32_t* result) override {
    if (!Send(command)) return false;
    *result = partner_ != nullptr ? partner_->PushCommandFromSharer(sender_id_, command, entry)
                                  : kDistributedUnknownId;
    if (after_delivery) after_delivery();
    return true;
  }
  bool IsConnectionValid() override { return valid; }

 private:
  const uint32_t sender_id_;
  CDistributedCriticalSection* partner_;
};

class LoopbackWriterSharer final : public CDistributedSingleWriterLocalMultiReaderSharer,
                                   public LoopbackLink {
 public:
  LoopbackWriterSharer(uint32_t partner_id, uint32_t sender_id,
                       CDistributedSingleWriterLocalMultiReader* partner)
      : CDistributedSingleWriterLocalMultiReaderSharer(partner_id),
        sender_id_(sender_id),
        partner_(partner) {}
  bool SendCommand(uint16_t, uint32_t command, uint32_t* result) override {
    if (!Send(command)) return false;
    *result = partner_ != nullptr ? partner_->PushCommandFromSharer(sender_id_, command)
                                  : kDistributedUnknownId;
    if (after_delivery) after_delivery();
    return true;
  }
  bool IsConnectionValid() override { return valid; }

 private:
  const uint32_t sender_id_;
  CDistributedSingleWriterLocalMultiReader* partner_;
};

// `count` nodes of priorities 1..count, each with its lock of `id` and a sharer for every other
// node. The locks go before the sharers they use.
template <typename Lock, typename Sharer>
class LoopbackNodes {
 public:
  LoopbackNodes(size_t count, uint16_t id) : links_(count * count) {
    for (size_t i = 0; i < count; ++i) {
      locks_.push_back(std::make_unique<Lock>(id, DistributedSharerId(uint32_t(i + 1))));
    }
    for (size_t i = 0; i < count; ++i) {
      for (size_t j = 0; j < count; ++j) {
        if (i == j) continue;
        links_[i * count + j] = std::make_unique<Sharer>(
            DistributedSharerId(uint32_t(j + 1)), DistributedSharerId(uint32_t(i + 1)),
            locks_[j].get());
        locks_[i]->RegisterDistSharer(links_[i * count + j].get());
      }
    }
  }
  Lock& operator[](size_t node) { return *locks_[node]; }
  // The sharer of `from` for `to`.
  Sharer& link(size_t from, size_t to) { return *links_[from * locks_.size() + to]; }
  static uint32_t SharerOf(size_t node) { return DistributedSharerId(uint32_t(node + 1)); }

 private:
  std::vector<std::unique_ptr<Sharer>> links_;
  std::vector<std::unique_ptr<Lock>> locks_;
};

using SectionNodes = LoopbackNodes<CDistributedCriticalSection, LoopbackSectionSharer>;
using WriterNodes = LoopbackNodes<CDistributedSingleWriterLocalMultiReader, LoopbackWriterSharer>;

}  // namespace duplane::testing
