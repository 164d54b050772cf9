#pragma once

#include <concepts>
#include <exception>
#include <new>
#include <string_view>

#include "platform/com/error_info.h"

// No C++ exception may cross a vtable: a client that calls early-bound (through the interface
// itself, not IDispatch) has no way to catch it. The generated I::Guard<Impl> (see the type
// library generator) runs every member of I through GuardCall, and com::Instance puts those
// guards above each object's class. The guard also keeps callers outside the object's apartment
// out (object.h).
namespace com {

// An implementation class may declare `HRESULT ReportException(std::string_view what)` to report
// an escaped exception in its library's own way (an error code and its error information);
// without one the failure is E_UNEXPECTED with the exception's text as error information.
template <class Object>
concept ReportsExceptions = requires(Object* object, std::string_view what) {
  { object->ReportException(what) };
};

template <class Object>
concept KeepsAnApartment = requires(const Object* object) {
  { object->CalledInItsApartment() } -> std::same_as<bool>;
};

// A call from outside the object's apartment is refused before it reaches the object, with
// what a proxy answers such a caller and no error information of its own.
template <class Object, class Call>
HRESULT GuardCall(Object* self, Call&& call) noexcept {
  if constexpr (KeepsAnApartment<Object>) {
    if (!self->CalledInItsApartment()) return RPC_E_WRONG_THREAD;
  }
  std::string_view what;
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "an unknown exception";
  }
  try {
    if constexpr (ReportsExceptions<Object>) {
      return self->ReportException(what);
    } else {
      return ReportError(E_UNEXPECTED, what);
    }
  } catch (...) {
    return E_OUTOFMEMORY;  // reporting it needed memory that is not there
  }
}

}  // namespace com
