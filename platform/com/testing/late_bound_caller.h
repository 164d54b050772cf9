// Calls an object through IDispatch alone, as a script host does: each member by name through
// GetIDsOfNames, then Invoke with VARIANT arguments in reverse order; property get and put, the
// default member (DISPID 0), for-each through _NewEnum (DISPID -4); and the error information
// behind DISP_E_EXCEPTION. For tests; one thread at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"

namespace com::testing {

// What the last failing call left: its HRESULT and, after DISP_E_EXCEPTION, what the member
// reported (its failure code in `scode`, its source and description).
struct CallFailure {
  HRESULT hr = S_OK;
  SCODE scode = S_OK;
  std::string source;
  std::string description;
  UINT arg_error = 0;
};

class LateBoundCaller {
 public:
  explicit LateBoundCaller(IDispatch* object) : object_(object) {}

  // The DISPID of `name`; DISPID_UNKNOWN when GetIDsOfNames fails (its result in failure()).
  DISPID IdOf(const std::string& name);

  // A method call with the arguments in parameter order; `result` may be null.
  HRESULT Method(const std::string& name, const std::vector<Variant>& args, Variant* result = nullptr);
  // A property get (with index arguments when the property takes some).
  HRESULT Get(const std::string& name, Variant* result, const std::vector<Variant>& args = {});
  // A property put of `value`, passed as the named argument DISPID_PROPERTYPUT.
  HRESULT Put(const std::string& name, const Variant& value);
  // The default member with `args`, as a script's object(args) does (method or get).
  HRESULT Default(const std::vector<Variant>& args, Variant* result);
  // For-each: every element that the enumerator of _NewEnum gives, in order.
  HRESULT ForEach(const std::function<void(const VARIANT&)>& visit);
  // Invoke of `id` with `flags`; the calls above come down to this one.
  HRESULT InvokeId(DISPID id, WORD flags, const std::vector<Variant>& args, Variant* result);

  const CallFailure& failure() const { return failure_; }

 private:
  HRESULT Fail(HRESULT hr);

  Ptr<IDispatch> object_;
  CallFailure failure_;
};

}  // namespace com::testing
