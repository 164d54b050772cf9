// A sweep of an object's members with bad arguments, driven by its type information: every
// member of its dispatch interface is called late-bound once with plausible arguments, then once
// for each of its parameters and each bad value (empty, null, wrong types, a NUL inside a text,
// an empty and a huge text, texts that would reshape a command line, numbers at the ends of
// their range and past them, missing, by-reference and null objects, arrays), the others staying
// plausible; an [out] parameter gets a by-reference slot, or a bad one (by value, of another
// type, null). Run under the sanitizers, any memory fault a member has on such input shows.
// For tests; the calling thread must be in a COM apartment.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/ptr.h"

namespace com::testing {

// A call whose answer is neither a result nor a failure that reports itself: a late-bound
// caller gets one of the arguments refused (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW,
// DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTFOUND, DISP_E_BADVARTYPE, E_INVALIDARG, E_POINTER) or
// the member's failure as DISP_E_EXCEPTION with a description; anything else is odd.
struct OddAnswer {
  std::string call;  // "Interface.Member(argument, ...)"
  HRESULT hr;
};

struct SweepReport {
  std::string interface_name;  // of the object's dispatch view; empty when it has none
  int calls = 0;
  std::vector<OddAnswer> odd;
  // The objects that the calls with plausible arguments handed back (collections, their first
  // elements, what a creation made), for a sweep of those.
  std::vector<Ptr<IDispatch>> handed_back;
};

// The name of `object`'s dispatch interface (its type information's); empty when it has none.
std::string DispatchInterfaceName(IDispatch* object);

// `after_each` runs after every call (to put back what a member changed that later calls need,
// a connection for instance); null: nothing.
SweepReport SweepMembers(IDispatch* object, const std::function<void()>& after_each = {});

}  // namespace com::testing
