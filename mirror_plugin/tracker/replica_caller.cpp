#include "mirror_plugin/tracker/replica_caller.h"

#include "platform/os/waitable.h"

namespace duplane {
namespace {

// A call runs the partner's command senders, as the tracker thread did.
constexpr size_t kCallerStackSize = 0x100000;

}  // namespace

ReplicaCaller::~ReplicaCaller() { Stop(); }

uint32_t ReplicaCaller::Start() {
  if (thread_ && thread_->IsRunning()) return 0;
  stopping_ = false;
  thread_ = std::make_unique<os::Thread>();
  const os::ErrorCode started =
      thread_->Start([this] { return ThreadMain(); }, {"replica calls", kCallerStackSize});
  if (started != os::kErrorSuccess) thread_.reset();
  return static_cast<uint32_t>(started);
}

void ReplicaCaller::Stop() {
  if (!thread_) return;
  stopping_ = true;
  start_.Set();
  thread_->Join(os::kInfinite);
  thread_.reset();
}

uint32_t ReplicaCaller::ThreadMain() {
  for (;;) {
    os::WaitForOne(start_, os::kInfinite);
    if (stopping_) return 0;
    result_ = (*call_)();
    done_.Set();
  }
}

uint32_t ReplicaCaller::Run(const std::function<uint32_t()>& call, os::Event& wake,
                            const std::function<void()>& serve) {
  // Served work may call the replica too: that call is made in place, as is every call while
  // no thread runs.
  if (!thread_ || !thread_->IsRunning() || call_ != nullptr) return call();
  call_ = &call;
  start_.Set();
  while (os::WaitForMany({&done_, &wake}, os::WaitMode::kAny, os::kInfinite) != os::kWaitObject0) {
    serve();
  }
  call_ = nullptr;
  return result_;
}

}  // namespace duplane
