#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/com/hresult.h"
#include "platform/os/sync.h"

// Apartments. A thread that initialises COM with COINIT_APARTMENTTHREADED is a single-threaded
// apartment of its own: the objects made on it (while it runs, or inside a call carried to it)
// belong to it, and a call on them from any other thread is carried to that thread and answered
// there, the caller waiting for the answer (the object's interface pointer in another
// apartment is its proxy). The multithreaded apartment has no thread of its own: its objects,
// and those of threads that never initialised, answer any thread directly.
//
// An apartment's thread answers carried calls while it waits for a call it carried elsewhere,
// and in CoWaitForMultipleHandles (runtime.h); the runtime's host apartment (a thread of its
// own, started on first need) does nothing else. So two apartments that call each other do not
// wait for each other for ever, and a thread that keeps objects for others serves them by
// waiting so.
namespace com {

struct CarriedCall;

class Apartment {
 public:
  Apartment() = default;
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

  // Whether the calling thread is the apartment's thread, in it now (not once it has left it: a
  // later thread that gets the same thread id is not).
  bool IsCurrent() const;

  // Queues `call` for the apartment's thread and wakes it; false, with nothing queued, once the
  // apartment has ended.
  bool Post(CarriedCall* call);
  // On the apartment's thread: runs the queued calls, those that come meanwhile included.
  void ServeQueued();
  // On the apartment's thread: serves the queued calls until `call`, which it carried to another
  // apartment, has been answered.
  void ServeUntilAnswered(const CarriedCall& call);
  // On the apartment's thread: waits for calls and serves them, for ever.
  [[noreturn]] void ServeForEver();
  // On the apartment's thread, at its end: later posts are refused, and the calls still queued
  // are answered RPC_E_DISCONNECTED without running.
  void End();
  // Set when a call has been queued, for the waits of CoWaitForMultipleHandles.
  os::Event& incoming() { return incoming_; }

 private:
  friend void Answer(CarriedCall& call, HRESULT result);

  // The apartment's own waits (for calls, for the answers to its calls) are on this condition,
  // not on the waits of platform/os: those are a test clock's business, these are not.
  std::mutex mutex_;
  std::condition_variable wakes_;
  std::deque<CarriedCall*> queue_;  // guarded by mutex_
  bool ended_ = false;              // guarded by mutex_
  os::Event incoming_{os::EventReset::kAuto, false};
};
using ApartmentRef = std::shared_ptr<Apartment>;

// The single-threaded apartment of the calling thread; null in the multithreaded apartment and
// on a thread that has not initialised COM.
const ApartmentRef& CurrentApartment();

// The apartment an object made now on the calling thread belongs to: the one a NewObjectsIn
// names, else the calling thread's own (null: any thread may call the object).
ApartmentRef ApartmentOfNewObjects();

// While it lives, objects made on the calling thread belong to `apartment` (null: the
// multithreaded apartment), whatever the thread's own apartment is.
class NewObjectsIn {
 public:
  explicit NewObjectsIn(ApartmentRef apartment);
  ~NewObjectsIn();
  NewObjectsIn(const NewObjectsIn&) = delete;
  NewObjectsIn& operator=(const NewObjectsIn&) = delete;

 private:
  ApartmentRef apartment_;
  const ApartmentRef* outer_;
};

// The runtime's host apartment: a single-threaded apartment on a thread of the runtime's own,
// which does nothing but answer the calls carried to it. Started on the first request; it
// lives as long as the process.
const ApartmentRef& HostApartment();
// The process's main apartment: the first single-threaded apartment that a thread of the
// process initialised and that has not ended; the host apartment while there is none.
ApartmentRef MainApartment();

// What a carried call does with the error information it leaves on the apartment's thread.
enum class ErrorInfoPassing {
  kToCaller,     // it becomes the caller's, as if the call had run on the caller's thread
  kCallersStays  // it is dropped; the caller's own stays as it was
};

// Runs `run(context)` on the thread of `home` and returns its result: at once when the caller is
// that thread, else queued there, the caller waiting for it (and, when the caller is a
// single-threaded apartment itself, answering the calls carried to it meanwhile).
// RPC_E_DISCONNECTED, without running it, once `home` has ended.
HRESULT CallInApartment(Apartment& home, HRESULT (*run)(void* context) noexcept, void* context,
                        ErrorInfoPassing passing) noexcept;

template <class Call>
HRESULT CallInApartment(Apartment& home, Call& call, ErrorInfoPassing passing) noexcept {
  return CallInApartment(
      home, [](void* context) noexcept -> HRESULT { return (*static_cast<Call*>(context))(); }, &call, passing);
}

}  // namespace com
