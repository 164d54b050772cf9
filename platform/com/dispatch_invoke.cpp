// IDispatch over the generated dispatch tables.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/com/dispatch_table.h"
#include "platform/com/ptr.h"

namespace com {
namespace {

const MemberInfo* Select(const DispatchTable& table, DISPID id, WORD flags, bool* any) {
  const MemberInfo* method = nullptr;
  const MemberInfo* getter = nullptr;
  const MemberInfo* putter = nullptr;
  const MemberInfo* putref = nullptr;
  *any = false;
  for (const DispatchTable* t = &table; t; t = t->base) {
    for (unsigned i = 0; i < t->member_count; ++i) {
      const MemberInfo& m = t->members[i];
      if (m.id != id) continue;
      *any = true;
      const MemberInfo** slot = m.kind == MemberKind::kMethod ? &method
                                : m.kind == MemberKind::kGet  ? &getter
                                : m.kind == MemberKind::kPut  ? &putter
                                                              : &putref;
      if (!*slot) *slot = &m;
    }
  }
  if (flags & DISPATCH_PROPERTYPUTREF) return putref ? putref : putter;
  if (flags & DISPATCH_PROPERTYPUT) return putter;
  if ((flags & DISPATCH_METHOD) && method) return method;
  if (flags & DISPATCH_PROPERTYGET) return getter;
  return nullptr;
}

}  // namespace

// Prepares a CallFrame from the caller's arguments and writes the results back.
class FrameBuilder {
 public:
  FrameBuilder(const MemberInfo& member, DISPPARAMS* params) : member_(member), params_(params) {
    for (unsigned i = 0; i < CallFrame::kMaxParams; ++i) {
      VariantInit(&frame_.slots_[i]);
      frame_.targets_[i] = &frame_.slots_[i].llVal;
      owned_[i] = true;
      caller_variant_[i] = nullptr;
    }
  }
  ~FrameBuilder() {
    for (unsigned i = 0; i < CallFrame::kMaxParams; ++i) {
      if (owned_[i]) VariantClear(&frame_.slots_[i]);
    }
  }
  FrameBuilder(const FrameBuilder&) = delete;
  FrameBuilder& operator=(const FrameBuilder&) = delete;

  CallFrame& frame() { return frame_; }

  // The member's parameter count must not exceed CallFrame::kMaxParams (DispatchInvoke checks).
  HRESULT Prepare(UINT* arg_error) {
    const unsigned count = member_.param_count;
    const bool has_retval = count > 0 && (member_.params[count - 1].flags & kParamRetval);
    const unsigned wanted = count - (has_retval ? 1 : 0);
    const UINT given = params_ ? params_->cArgs : 0;
    const UINT named = params_ ? params_->cNamedArgs : 0;
    if (given > 0 && !params_->rgvarg) return E_INVALIDARG;
    if (named > given || (named > 0 && !params_->rgdispidNamedArgs)) return E_INVALIDARG;
    VARIANT* args[CallFrame::kMaxParams] = {};
    UINT positions[CallFrame::kMaxParams] = {};
    const UINT positional = given - named;
    if (positional > wanted) return DISP_E_BADPARAMCOUNT;
    for (UINT i = 0; i < positional; ++i) {
      positions[i] = given - 1 - i;
      args[i] = &params_->rgvarg[positions[i]];
    }
    const bool put = member_.kind == MemberKind::kPut || member_.kind == MemberKind::kPutRef;
    for (UINT j = 0; j < named; ++j) {
      DISPID id = params_->rgdispidNamedArgs[j];
      if (put && id == DISPID_PROPERTYPUT) id = 0;
      if (id < 0 || static_cast<unsigned>(id) >= wanted || args[id]) {
        if (arg_error) *arg_error = j;
        return DISP_E_PARAMNOTFOUND;
      }
      positions[id] = j;
      args[id] = &params_->rgvarg[j];
    }
    for (unsigned k = 0; k < wanted; ++k) {
      if (!args[k]) return DISP_E_BADPARAMCOUNT;
      const HRESULT hr = Argument(k, args[k]);
      if (FAILED(hr)) {
        if (arg_error) *arg_error = positions[k];
        return hr;
      }
    }
    if (has_retval) StartOut(count - 1);
    return S_OK;
  }

  // Hands the [out] values to the caller after a successful call.
  void Finish(VARIANT* result) {
    const unsigned count = member_.param_count;
    for (unsigned k = 0; k < count; ++k) {
      if (caller_variant_[k]) {
        VariantClear(caller_variant_[k]);
        *caller_variant_[k] = frame_.slots_[k];
        VariantInit(&frame_.slots_[k]);
      }
    }
    const bool has_retval = count > 0 && (member_.params[count - 1].flags & kParamRetval);
    if (!result) return;
    if (has_retval) {
      *result = frame_.slots_[count - 1];
      VariantInit(&frame_.slots_[count - 1]);
    } else {
      VariantInit(result);
    }
  }

 private:
  // An out slot that the frame owns starts zeroed with the type the member writes into it. A
  // VARIANT slot stays VT_EMPTY, as an early-bound caller's VariantInit leaves it, so that a
  // member may VariantCopy into it or leave it alone and hand back an empty value.
  void StartOut(unsigned k) {
    VARIANT& slot = frame_.slots_[k];
    VariantInit(&slot);
    if (member_.params[k].vt != VT_VARIANT) slot.vt = member_.params[k].vt;
  }

  HRESULT Argument(unsigned k, VARIANT* arg) {
    const ParamInfo& p = member_.params[k];
    VARIANT& slot = frame_.slots_[k];
    if (p.flags & kParamOut) {
      if (!(arg->vt & VT_BYREF) || !arg->byref) return DISP_E_TYPEMISMATCH;
      if (arg->vt == (VT_BYREF | VT_VARIANT)) {
        StartOut(k);
        caller_variant_[k] = arg->pvarVal;
        return S_OK;
      }
      if ((arg->vt & ~VT_BYREF) != p.vt) return DISP_E_TYPEMISMATCH;
      frame_.targets_[k] = arg->byref;  // the caller's own storage
      owned_[k] = false;
      return S_OK;
    }
    if (p.vt == VT_VARIANT) {
      slot = *arg;  // passed as given, BYREF included; the caller keeps ownership
      owned_[k] = false;
      return S_OK;
    }
    HRESULT hr = VariantChangeType(&slot, arg, 0, p.vt);
    if (FAILED(hr)) return hr;
    if ((p.vt == VT_DISPATCH || p.vt == VT_UNKNOWN) && slot.punkVal && p.iid && !(*p.iid == IID_IDispatch) &&
        !(*p.iid == IID_IUnknown)) {
      IUnknown* given = slot.punkVal;
      hr = given->QueryInterface(*p.iid, reinterpret_cast<void**>(&slot.punkVal));
      given->Release();
      if (FAILED(hr)) {
        slot.punkVal = nullptr;
        return DISP_E_TYPEMISMATCH;
      }
    }
    return S_OK;
  }

  const MemberInfo& member_;
  DISPPARAMS* params_;
  CallFrame frame_;
  bool owned_[CallFrame::kMaxParams];
  VARIANT* caller_variant_[CallFrame::kMaxParams];
};

namespace {

void FillException(const DispatchTable& table, const MemberInfo& member, HRESULT hr, EXCEPINFO* exception) {
  *exception = EXCEPINFO{};
  exception->scode = hr;
  Ptr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) == S_OK && info) {
    info->GetSource(&exception->bstrSource);
    info->GetDescription(&exception->bstrDescription);
    info->GetHelpFile(&exception->bstrHelpFile);
    info->GetHelpContext(&exception->dwHelpContext);
    return;
  }
  char text[160];
  std::snprintf(text, sizeof text, "%s.%s failed with 0x%08X", table.name, member.name, static_cast<unsigned>(hr));
  try {
    exception->bstrDescription = AllocBstr(std::string_view(text));
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

HRESULT DispatchInvoke(const DispatchTable& table, IDispatch* self, DISPID id, REFIID riid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* arg_error) {
  if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  bool any = false;
  const MemberInfo* member = Select(table, id, flags, &any);
  if (!member) return DISP_E_MEMBERNOTFOUND;
  HRESULT hr;
  try {
    auto qualified = [&] { return std::string(table.name) + "." + member->name; };
    if (member->param_count > CallFrame::kMaxParams) {
      hr = ReportError(E_UNEXPECTED, qualified() + " declares " + std::to_string(member->param_count) +
                                         " parameters; a late-bound call takes at most " +
                                         std::to_string(CallFrame::kMaxParams));
    } else {
      FrameBuilder builder(*member, params);
      if (FAILED(hr = builder.Prepare(arg_error))) return hr;
      SetErrorInfo(0, nullptr);  // a failure then reports what this member said, never an older one
      try {
        hr = member->call(self, builder.frame());
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      } catch (const std::exception& e) {
        hr = ReportError(E_FAIL, qualified() + " failed: " + e.what());
      } catch (...) {
        hr = ReportError(E_UNEXPECTED, qualified() + " failed with an unknown exception");
      }
      if (SUCCEEDED(hr)) {
        builder.Finish(result);
        return hr;
      }
      // A call on an object whose apartment has ended gets what a proxy gives it: that status
      // itself, no member having run.
      if (hr == RPC_E_DISCONNECTED) return hr;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (exception) FillException(table, *member, hr, exception);
  return DISP_E_EXCEPTION;
}

}  // namespace com
