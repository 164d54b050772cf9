#include "mirror_plugin/e2e/tests/verifying_writer.h"

#include <algorithm>

#include "mirror_plugin/e2e/tests/mirror_clients.h"

namespace duplane::e2e {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

namespace {

constexpr char kWriter[] = "iqn.2026-12.local.client:verifying-writer";
constexpr uint64_t kSlotBlocks = VerifyingWriter::kSlotBytes / 512;
// A write that a node holds longer than this counts as failed: the writer goes on elsewhere.
constexpr int kCommandLimitSeconds = 30;

// A session to node `n`'s device whose commands end after the limit at the latest.
IscsiContext LogInTo(MirrorNodes& mirror, size_t n) {
  IscsiContext context = SessionTo(mirror, n, kWriter);
  if (context) iscsi_set_timeout(context.get(), kCommandLimitSeconds);
  return context;
}

}  // namespace

VerifyingWriter::VerifyingWriter(MirrorNodes& mirror, size_t first)
    : mirror_(mirror), node_(first) {}

VerifyingWriter::~VerifyingWriter() { Stop(); }

void VerifyingWriter::Start() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this] { Run(); });
}

void VerifyingWriter::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool VerifyingWriter::WaitForAcknowledged(size_t more, std::chrono::seconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t goal = acknowledged_ + more;
  return changed_.wait_for(lock, limit, [&] { return acknowledged_ >= goal; });
}

size_t VerifyingWriter::node() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return node_;
}

bool VerifyingWriter::PauseUnlessStopped(std::unique_lock<std::mutex>& lock) {
  // Every node refused a login in a row: the survivors are still deciding who serves. A short
  // pause keeps the writer from spinning on refused logins; Stop ends it at once.
  return !changed_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; });
}

void VerifyingWriter::Run() {
  IscsiContext session;
  size_t refused_in_a_row = 0;
  for (;;) {
    size_t node;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (stop_) return;
      if (refused_in_a_row == mirror_.count() && !PauseUnlessStopped(lock)) return;
      node = node_;
    }
    if (!session) session = LogInTo(mirror_, node);
    bool written = false;
    if (session) {
      refused_in_a_row = 0;
      std::vector<uint8_t> data = RandomBytes(kSlotBytes, ++generation_);
      const auto sent = std::chrono::steady_clock::now();
      written = WriteThrough(session.get(), kFirstBlock + slot_ * kSlotBlocks, data);
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - sent);
      std::lock_guard<std::mutex> lock(mutex_);
      longest_write_ = std::max(longest_write_, waited);
    } else {
      ++refused_in_a_row;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (written) {
      generations_[slot_] = generation_;
      ++acknowledged_;
      slot_ = (slot_ + 1) % kSlots;
    } else {
      // The slot is in doubt until a write of it is acknowledged: the same slot goes through
      // the next node.
      session.reset();
      node_ = node_ % mirror_.count() + 1;
    }
    changed_.notify_all();
  }
}

std::chrono::milliseconds VerifyingWriter::LongestWrite() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return longest_write_;
}

std::string VerifyingWriter::Verify(size_t n) const {
  IscsiContext reader = ServingSession(mirror_, n, kWriter);
  if (!reader) return "node " + std::to_string(n) + " takes no login";
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [slot, generation] : generations_) {
    if (ReadThrough(reader.get(), kFirstBlock + slot * kSlotBlocks, kSlotBytes) !=
        RandomBytes(kSlotBytes, generation)) {
      return "node " + std::to_string(n) + ": slot " + std::to_string(slot) +
             " does not hold generation " + std::to_string(generation);
    }
  }
  return {};
}

}  // namespace duplane::e2e
