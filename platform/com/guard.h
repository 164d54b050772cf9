#pragma once

#include <concepts>
#include <exception>
#include <new>
#include <string_view>

#include "platform/com/apartment.h"
#include "platform/com/error_info.h"

// No C++ exception may cross a vtable: a client that calls early-bound (through the interface
// itself, not IDispatch) has no way to catch it. The generated I::Guard<Impl> (see the type
// library generator) runs every member of I through GuardCall, and com::Instance puts those
// guards above each object's class. The guard also carries a call from outside the object's
// apartment to the apartment's thread (object.h, apartment.h).
namespace com {

// An implementation class may declare `HRESULT ReportException(std::string_view what)` to report
// an escaped exception in its library's own way (an error code and its error information);
// without one the failure is E_UNEXPECTED with the exception's text as error information. The
// text lives only for that call.
template <class Object>
concept ReportsExceptions = requires(Object* object, std::string_view what) {
  { object->ReportException(what) };
};

template <class Object>
concept KeepsAnApartment = requires(const Object* object) {
  { object->ApartmentToCarryInto() } -> std::same_as<Apartment*>;
};

namespace detail {

template <class Object>
HRESULT ReportEscaped(Object* self, std::string_view what) noexcept {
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

// The call on the object's own thread. An escaped exception is reported inside its handler,
// while the exception (and so its text) still exists.
template <class Object, class Call>
HRESULT RunGuarded(Object* self, Call& call) noexcept {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    return ReportEscaped(self, e.what());
  } catch (...) {
    return ReportEscaped(self, "an unknown exception");
  }
}

}  // namespace detail

// A call from outside the object's apartment runs on the apartment's thread, its error
// information handed to the caller; RPC_E_DISCONNECTED once that apartment has ended.
template <class Object, class Call>
HRESULT GuardCall(Object* self, Call&& call) noexcept {
  if constexpr (KeepsAnApartment<Object>) {
    if (Apartment* home = self->ApartmentToCarryInto()) {
      auto carried = [&]() noexcept { return detail::RunGuarded(self, call); };
      return CallInApartment(*home, carried, ErrorInfoPassing::kToCaller);
    }
  }
  return detail::RunGuarded(self, call);
}

}  // namespace com
