#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/com/error_info.h"

// How a C++ caller of COM interfaces that wants exceptions meets a failed call: Call runs one
// method and turns a failure status into a CallError that carries the status and the error
// information the object reported with it; a success status, S_FALSE included, comes back as
// the result. A CallError is a plain value, safe to copy and to hand to another thread.
namespace com {

class CallError : public std::runtime_error {
 public:
  // `description` and `source` are UTF-8; what() is the description.
  CallError(HRESULT code, const std::string& description, std::string source = {})
      : std::runtime_error(description), code_(code), source_(std::move(source)) {}

  HRESULT code() const { return code_; }
  // The error information's description, or, when the call left none, a text naming the
  // status ("failed with 0x80004003 and no error information").
  std::string description() const { return what(); }
  // The error information's source (the failing object's ProgID); empty when there was none.
  const std::string& source() const { return source_; }

 private:
  HRESULT code_;
  std::string source_;
};

// Returns `hr` when it is a success status. Otherwise throws CallError with `hr` and, when
// `object` answers ISupportErrorInfo with S_OK for `iid`, the calling thread's error
// information, which it takes out of the thread's slot; without that answer the slot is left
// alone and the description names the status.
HRESULT CheckResult(HRESULT hr, IUnknown* object, REFIID iid);

// Throws the CallError of a call on a null interface pointer of `iid` (E_POINTER).
[[noreturn]] void ThrowNullObject(REFIID iid);

// Calls `method` (a member of `I` or of one of its bases) on `object` with `arguments` and gives
// its status through CheckResult, for the interface I. The thread's error information is
// cleared first, so a failure carries only what this call reported. A null `object` throws
// CallError with E_POINTER.
template <class I, class Method, class... Arguments>
HRESULT Call(I* object, Method method, Arguments&&... arguments) {
  if (!object) ThrowNullObject(I::kIid);
  SetErrorInfo(0, nullptr);
  return CheckResult((object->*method)(std::forward<Arguments>(arguments)...), object, I::kIid);
}

}  // namespace com
