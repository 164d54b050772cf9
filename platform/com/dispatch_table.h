#pragma once

#include <cstring>

#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/module.h"
#include "platform/com/ptr.h"
#include "platform/com/type_info.h"
#include "platform/com/typelib/limits.h"

// The per-interface dispatch tables that the type library generator emits, and the IDispatch
// implementation that runs on them. An implementation class derives from DispatchImpl<I> for
// each dual interface I (instead of from I itself).
namespace com {

enum ParamFlags : unsigned { kParamIn = 1, kParamOut = 2, kParamRetval = 4 };

// One parameter: its automation type (an interface parameter is VT_DISPATCH or VT_UNKNOWN with
// the interface's IID) and its direction. Names are the type information's business.
struct ParamInfo {
  VARTYPE vt;
  unsigned flags;
  const IID* iid;
};

enum class MemberKind { kMethod, kGet, kPut, kPutRef };

class CallFrame;
// Calls the member through the vtable with the frame's prepared arguments.
using MemberCall = HRESULT (*)(IDispatch* self, CallFrame& frame);

struct MemberInfo {
  DISPID id;
  MemberKind kind;
  const char* name;
  const ParamInfo* params;
  unsigned param_count;
  MemberCall call;
};

// The registration that late binding needs: the library ID, version and locale.
struct LibraryIdentity {
  GUID libid;
  WORD major;
  WORD minor;
  LCID lcid;
};

struct DispatchTable {
  const char* name;
  const IID* iid;
  const LibraryIdentity* library;
  const DispatchTable* base;  // the members of a dual base interface, or null
  const MemberInfo* members;
  unsigned member_count;
};

// The arguments of one late-bound call, converted to the parameters' types. The generated
// callers read them with In / Interface and pass out-pointers from Out / OutInterface.
class CallFrame {
 public:
  static constexpr unsigned kMaxParams = typelib::kMaxParameters;

  template <class T>
  T In(unsigned i) const {
    T value;
    std::memcpy(&value, &slots_[i].llVal, sizeof(T));
    return value;
  }
  VARIANT InVariant(unsigned i) const { return slots_[i]; }
  template <class I>
  I* Interface(unsigned i) const {
    return reinterpret_cast<I*>(slots_[i].punkVal);
  }
  template <class T>
  T* Out(unsigned i) {
    return static_cast<T*>(targets_[i]);
  }
  VARIANT* OutVariant(unsigned i) { return &slots_[i]; }
  template <class I>
  I** OutInterface(unsigned i) {
    return static_cast<I**>(targets_[i]);
  }

 private:
  friend class FrameBuilder;
  VARIANT slots_[kMaxParams];
  void* targets_[kMaxParams];
};

// Invoke over a dispatch table: finds the member by DISPID and kind (put for
// DISPATCH_PROPERTYPUT, a method before a getter for DISPATCH_METHOD|DISPATCH_PROPERTYGET),
// converts the arguments (DISP_E_BADPARAMCOUNT for a wrong count, DISP_E_TYPEMISMATCH or
// DISP_E_OVERFLOW for an argument that does not convert, with `arg_error` set), calls the member
// and writes [out] arguments and the result. Every [out] slot the call provides starts zeroed, a
// VARIANT one as VT_EMPTY, so what a member leaves unwritten comes back empty. A failing member
// gives DISP_E_EXCEPTION, with `exception` filled from the error information it reported when
// given (the thread's slot is cleared before the call); so does a member that declares more
// than CallFrame::kMaxParams parameters, which is not called. C++ exceptions never leave the
// call. The type information of a module's own interfaces runs its Invoke through here.
HRESULT DispatchInvoke(const DispatchTable& table, IDispatch* self, DISPID id, REFIID riid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* arg_error);

// The type information of the table's interface, loaded from its library's registration
// (LoadRegTypeLib) and able to call the members through the table. The module keeps what it
// loads (Module::TypeInfoOf); use that.
HRESULT LoadDispatchTypeInfo(const DispatchTable& table, ITypeInfo** info);

// IDispatch from the interface's type information, which the module loads on first use and keeps
// for its life: late binding needs the library registered, and until it has been loaded once
// every IDispatch member but GetTypeInfoCount fails with the lookup's result
// (TYPE_E_LIBNOTREGISTERED and its error information). Names compare without regard to case and
// include parameter names; Invoke is DispatchInvoke's.
template <class I>
class DispatchImpl : public I {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return ThisModule().TypeInfoOf(I::kDispatch, info);
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    Ptr<ITypeInfo> info;
    const HRESULT hr = ThisModule().TypeInfoOf(I::kDispatch, info.Out());
    if (FAILED(hr)) return hr;
    return info->GetIDsOfNames(names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* arg_error) override {
    if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    Ptr<ITypeInfo> info;
    const HRESULT hr = ThisModule().TypeInfoOf(I::kDispatch, info.Out());
    if (FAILED(hr)) return hr;
    return info->Invoke(static_cast<IDispatch*>(static_cast<I*>(this)), id, flags, params, result, exception,
                        arg_error);
  }
};

// ISupportErrorInfo answering S_OK for the listed interfaces.
template <class... I>
class SupportErrorInfoImpl : public ISupportErrorInfo {
 public:
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return ((riid == I::kIid) || ...) ? S_OK : S_FALSE; }
};

}  // namespace com
