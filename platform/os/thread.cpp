#include "platform/os/thread.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace os {
namespace {

// The first `limit` bytes of a UTF-8 name, not cutting a character in two.
std::string CutName(const std::string& name, std::size_t limit) {
  if (name.size() <= limit) return name;
  std::size_t end = limit;
  // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

std::size_t UsableStackSize(std::size_t requested) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = std::max<std::size_t>(requested, PTHREAD_STACK_MIN);
  return (size + page - 1) / page * page;
}

// The calling thread's id, asked of the kernel once: each ask is a system call, and the
// recursive locks on every SCSI command's path ask for it several times. The one thread of a
// forked child is another thread of another process, so the child forgets the parent's.
thread_local uint32_t cached_thread_id = 0;

void ForgetThreadIdInForkedChild() { cached_thread_id = 0; }

[[maybe_unused]] const bool kForgetsInForkedChild =
    pthread_atfork(nullptr, nullptr, &ForgetThreadIdInForkedChild) == 0;

}  // namespace

// What the object and its thread share. `owner` is guarded by the state lock and cleared when
// the object goes away first; the rest is written before the thread starts, except the id,
// which the thread hands over through `started`.
struct Thread::Run {
  Thread* owner = nullptr;
  Body body;
  std::string kernel_name;

  std::mutex handover;
  std::condition_variable started;
  bool has_started = false;
  uint32_t id = 0;
};

Thread::~Thread() {
  if (!joinable_) return;
  bool ended;
  {
    StateLock lock;
    ended = status_.ended;
    if (!ended) run_->owner = nullptr;
  }
  if (ended) pthread_join(handle_, nullptr);
  else pthread_detach(handle_);
}

void* Thread::Entry(void* argument) {
  std::shared_ptr<Run> run = std::move(*static_cast<std::shared_ptr<Run>*>(argument));
  delete static_cast<std::shared_ptr<Run>*>(argument);

  if (!run->kernel_name.empty()) pthread_setname_np(pthread_self(), run->kernel_name.c_str());
  {
    std::lock_guard<std::mutex> lock(run->handover);
    run->id = CurrentThreadId();
    run->has_started = true;
  }
  run->started.notify_one();
  {
    // The body may ask whether it runs on this thread before Start has woken to record the id.
    StateLock lock;
    if (Thread* owner = run->owner) owner->status_.id = run->id;
  }

  const uint32_t exit_code = run->body();
  // What the body captured goes before the thread counts as ended, so a joiner may then free
  // whatever those captures referred to.
  run->body = nullptr;
  const UtcTime exit_time = UtcNow();

  StateLock lock;
  if (Thread* owner = run->owner) {
    owner->status_.exit_code = exit_code;
    owner->status_.exit_time = exit_time;
    owner->status_.ended = true;
    owner->WakeWaiters();
  }
  return nullptr;
}

ErrorCode Thread::Start(Body body, const ThreadOptions& options) {
  if (IsRunning()) {
    SetThreadError(kErrorAlreadyExists);
    return kErrorAlreadyExists;
  }
  ReclaimEnded();

  pthread_attr_t attributes;
  if (const int result = pthread_attr_init(&attributes); result != 0) {
    return SetThreadErrorFromErrno(result);
  }
  if (options.stack_size != 0) {
    const int result =
        pthread_attr_setstacksize(&attributes, UsableStackSize(options.stack_size));
    if (result != 0) {
      pthread_attr_destroy(&attributes);
      return SetThreadErrorFromErrno(result);
    }
  }

  auto run = std::make_shared<Run>();
  run->owner = this;
  run->body = std::move(body);
  run->kernel_name = CutName(options.name, kMaxKernelThreadName);

  // The new thread may end before pthread_create returns, so the running status is in place
  // first, and the previous one is put back when no thread comes.
  Status previous;
  {
    StateLock lock;
    previous = status_;
    status_.started = true;
    status_.ended = false;
    status_.exit_code = kStillActive;
    status_.id = 0;
    status_.name = options.name;
  }

  auto* argument = new std::shared_ptr<Run>(run);
  const int result = pthread_create(&handle_, &attributes, &Thread::Entry, argument);
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    delete argument;
    StateLock lock;
    status_ = std::move(previous);
    return SetThreadErrorFromErrno(result);
  }
  joinable_ = true;
  run_ = run;

  uint32_t id;
  {
    std::unique_lock<std::mutex> lock(run->handover);
    run->started.wait(lock, [&] { return run->has_started; });
    id = run->id;
  }
  StateLock lock;
  status_.id = id;
  return kErrorSuccess;
}

void Thread::ReclaimEnded() {
  if (!joinable_) return;
  pthread_join(handle_, nullptr);
  joinable_ = false;
  run_.reset();
}

bool Thread::IsRunning() const {
  StateLock lock;
  return status_.started && !status_.ended;
}

std::optional<uint32_t> Thread::ExitCode() const {
  StateLock lock;
  if (!status_.started) return std::nullopt;
  return status_.exit_code;
}

std::optional<UtcTime> Thread::ExitTime() const {
  StateLock lock;
  if (!status_.ended) return std::nullopt;
  return status_.exit_time;
}

uint32_t Thread::Id() const {
  StateLock lock;
  return status_.id;
}

std::string Thread::Name() const {
  StateLock lock;
  return status_.name;
}

uint32_t Thread::Join(uint32_t timeout_ms) {
  return WaitForOne(*this, timeout_ms);
}

bool Thread::IsSignalled() const {
  return !status_.started || status_.ended;
}

uint32_t CurrentThreadId() {
  if (cached_thread_id == 0) cached_thread_id = static_cast<uint32_t>(gettid());
  return cached_thread_id;
}

uint32_t CurrentProcessId() {
  return static_cast<uint32_t>(getpid());
}

}  // namespace os
