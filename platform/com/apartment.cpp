#include "platform/com/apartment.h"

#include <pthread.h>

#include <thread>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/com/ptr.h"
#include "platform/com/runtime.h"
#include "platform/os/clock.h"
#include "platform/os/waitable.h"

namespace com {

// One call queued for an apartment's thread; it lives on the caller's stack until answered.
// A caller in a single-threaded apartment waits on its own apartment's condition (and serves
// that apartment meanwhile), any other caller on the call's own.
struct CarriedCall {
  CarriedCall(HRESULT (*call)(void*) noexcept, void* with, ErrorInfoPassing passes, Apartment* waiting)
      : run(call), context(with), passing(passes), caller(waiting) {}

  HRESULT (*const run)(void*) noexcept;
  void* const context;
  const ErrorInfoPassing passing;
  Apartment* const caller;  // null: a caller of the multithreaded apartment
  HRESULT result = S_OK;
  Ptr<IErrorInfo> error;    // what the call left, for a kToCaller call
  bool answered = false;    // guarded by the caller's apartment's mutex, else by `mutex`
  std::mutex mutex;
  std::condition_variable wakes;
};

// Marks `call` answered and wakes its caller; the caller may end the call from then on.
void Answer(CarriedCall& call, HRESULT result) {
  call.result = result;
  if (Apartment* caller = call.caller) {
    std::lock_guard<std::mutex> lock(caller->mutex_);
    call.answered = true;
    caller->wakes_.notify_all();
  } else {
    std::lock_guard<std::mutex> lock(call.mutex);
    call.answered = true;
    call.wakes.notify_all();
  }
}

namespace {

struct ThreadState {
  int count = 0;
  DWORD model = COINIT_APARTMENTTHREADED;
  ApartmentRef apartment;  // while initialised as a single-threaded apartment
  // A thread that ends without its last CoUninitialize still ends its apartment, so that no
  // caller waits for a thread that is gone.
  ~ThreadState() {
    if (apartment) apartment->End();
  }
};
thread_local ThreadState t_state;
thread_local const ApartmentRef* t_new_objects_in = nullptr;  // see NewObjectsIn

const ApartmentRef kNoApartment;

// The main apartment's registration. Never destroyed, so that threads that end after the
// process's statics still find it.
struct MainRegistration {
  std::mutex mutex;
  std::weak_ptr<Apartment> main;  // guarded by mutex
};
MainRegistration& Main() {
  static MainRegistration* main = new MainRegistration;
  return *main;
}

void Run(CarriedCall& call) {
  // The thread's own error information is kept aside while the call runs, so that the call
  // neither sees it nor takes it along.
  Ptr<IErrorInfo> own;
  GetErrorInfo(0, own.Out());
  const HRESULT result = call.run(call.context);
  if (call.passing == ErrorInfoPassing::kToCaller) GetErrorInfo(0, call.error.Out());
  SetErrorInfo(0, own.get());
  Answer(call, result);
}

// A single-threaded apartment for the calling thread; `main` when it may become the main one.
void EnterSingleThreadedApartment(bool may_be_main) {
  t_state.apartment = std::make_shared<Apartment>();
  if (!may_be_main) return;
  MainRegistration& main = Main();
  std::lock_guard<std::mutex> lock(main.mutex);
  if (main.main.expired()) main.main = t_state.apartment;
}

void LeaveSingleThreadedApartment() {
  ApartmentRef apartment = std::move(t_state.apartment);
  if (!apartment) return;
  apartment->End();
  MainRegistration& main = Main();
  std::lock_guard<std::mutex> lock(main.mutex);
  if (main.main.lock() == apartment) main.main.reset();
}

struct Host {
  std::mutex mutex;
  std::condition_variable started;
  ApartmentRef apartment;  // guarded by mutex until set
};

}  // namespace

bool Apartment::IsCurrent() const { return CurrentApartment().get() == this; }

bool Apartment::Post(CarriedCall* call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return false;
    queue_.push_back(call);
    wakes_.notify_all();
  }
  incoming_.Set();
  return true;
}

void Apartment::ServeQueued() {
  for (;;) {
    CarriedCall* call = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) return;
      call = queue_.front();
      queue_.pop_front();
    }
    Run(*call);
  }
}

void Apartment::ServeUntilAnswered(const CarriedCall& call) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!call.answered) {
    if (queue_.empty()) {
      wakes_.wait(lock);
      continue;
    }
    lock.unlock();
    ServeQueued();
    lock.lock();
  }
}

void Apartment::ServeForEver() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wakes_.wait(lock, [this] { return !queue_.empty(); });
    }
    ServeQueued();
  }
}

void Apartment::End() {
  std::deque<CarriedCall*> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    left.swap(queue_);
  }
  for (CarriedCall* call : left) Answer(*call, RPC_E_DISCONNECTED);
}

const ApartmentRef& CurrentApartment() { return t_state.count > 0 ? t_state.apartment : kNoApartment; }

ApartmentRef ApartmentOfNewObjects() { return t_new_objects_in ? *t_new_objects_in : CurrentApartment(); }

NewObjectsIn::NewObjectsIn(ApartmentRef apartment) : apartment_(std::move(apartment)), outer_(t_new_objects_in) {
  t_new_objects_in = &apartment_;
}

NewObjectsIn::~NewObjectsIn() { t_new_objects_in = outer_; }

const ApartmentRef& HostApartment() {
  static Host* host = [] {
    auto* made = new Host;  // never destroyed: the thread serves until the process ends
    std::thread([made] {
      pthread_setname_np(pthread_self(), "com host");
      t_state.count = 1;
      t_state.model = COINIT_APARTMENTTHREADED;
      EnterSingleThreadedApartment(false);
      {
        std::lock_guard<std::mutex> lock(made->mutex);
        made->apartment = t_state.apartment;
        made->started.notify_all();
      }
      t_state.apartment->ServeForEver();
    }).detach();
    std::unique_lock<std::mutex> lock(made->mutex);
    made->started.wait(lock, [made] { return made->apartment != nullptr; });
    return made;
  }();
  return host->apartment;
}

ApartmentRef MainApartment() {
  {
    MainRegistration& main = Main();
    std::lock_guard<std::mutex> lock(main.mutex);
    if (ApartmentRef registered = main.main.lock()) return registered;
  }
  return HostApartment();
}

HRESULT CallInApartment(Apartment& home, HRESULT (*run)(void*) noexcept, void* context,
                        ErrorInfoPassing passing) noexcept {
  if (home.IsCurrent()) return run(context);
  Apartment* const own = CurrentApartment().get();
  CarriedCall call(run, context, passing, own);
  if (!home.Post(&call)) return RPC_E_DISCONNECTED;
  if (own) {
    own->ServeUntilAnswered(call);
  } else {
    std::unique_lock<std::mutex> lock(call.mutex);
    call.wakes.wait(lock, [&] { return call.answered; });
  }
  if (call.error) SetErrorInfo(0, call.error.get());
  return call.result;
}

bool IsThreadInitialized() { return t_state.count > 0; }

}  // namespace com

HRESULT CoInitializeEx(void*, DWORD model) {
  using com::t_state;
  const DWORD wanted = (model & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  if (t_state.count > 0) {
    if (t_state.model != wanted) return RPC_E_CHANGED_MODE;
    ++t_state.count;
    return S_FALSE;
  }
  try {
    if (wanted == COINIT_APARTMENTTHREADED) com::EnterSingleThreadedApartment(true);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  t_state.model = wanted;
  t_state.count = 1;
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  using com::t_state;
  if (t_state.count == 0) return;
  if (--t_state.count > 0) return;
  com::LeaveSingleThreadedApartment();
  SetErrorInfo(0, nullptr);
}

HRESULT CoWaitForMultipleHandles(DWORD flags, DWORD timeout_ms, ULONG count, os::Waitable* const* handles,
                                 DWORD* index) {
  if (!index) return E_INVALIDARG;
  *index = 0;
  if (flags != 0 || count == 0 || count >= os::kMaxWaitObjects || !handles) return E_INVALIDARG;
  std::vector<os::Waitable*> objects(handles, handles + count);
  for (os::Waitable* object : objects) {
    if (!object) return E_INVALIDARG;
  }
  com::Apartment* own = com::CurrentApartment().get();
  if (own) objects.push_back(&own->incoming());
  const uint64_t deadline = timeout_ms == os::kInfinite ? 0 : os::MonotonicMilliseconds() + timeout_ms;
  for (;;) {
    uint32_t left = os::kInfinite;
    if (timeout_ms != os::kInfinite) {
      const uint64_t now = os::MonotonicMilliseconds();
      left = now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
    }
    const uint32_t woken = os::WaitForMany(objects, os::WaitMode::kAny, left);
    if (woken == os::kWaitTimeout) return RPC_S_CALLPENDING;
    if (woken == os::kWaitFailed) return E_INVALIDARG;
    if (woken - os::kWaitObject0 < count) {
      *index = woken - os::kWaitObject0;
      return S_OK;
    }
    own->ServeQueued();
  }
}
