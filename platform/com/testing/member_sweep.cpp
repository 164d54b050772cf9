#include "platform/com/testing/member_sweep.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/com/safearray.h"
#include "platform/com/testing/late_bound_caller.h"
#include "platform/com/type_info.h"

namespace com::testing {
namespace {

// One parameter as the dispatch view describes it.
struct Parameter {
  VARTYPE vt;  // the value's automation type (VT_DISPATCH for an interface, VT_I4 for an enum)
  bool out;
};

struct Member {
  std::string name;
  DISPID id;
  WORD flags;
  std::vector<Parameter> parameters;
};

// A value with the text that names it in a report.
struct Argument {
  std::string shown;
  Variant value;
};

Variant Text(std::string_view text) { return Variant::Text(text); }

Variant NullText() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = nullptr;
  return Variant::Adopt(v);
}

Variant TextArray(const std::vector<std::string>& texts) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_BSTR;
  v.parray = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    LONG at = static_cast<LONG>(i);
    Bstr text(texts[i]);
    SafeArrayPutElement(v.parray, &at, text.get());
  }
  return Variant::Adopt(v);
}

// The automation type of a parameter's own type: an interface is an object, an enumeration a
// 32-bit number.
VARTYPE ValueType(ITypeInfo* info, const TYPEDESC& type) {
  if (type.vt == VT_USERDEFINED) {
    Ptr<ITypeInfo> referred;
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetRefTypeInfo(type.hreftype, referred.Out())) || FAILED(referred->GetTypeAttr(&attributes))) {
      return VT_DISPATCH;
    }
    const TYPEKIND kind = attributes->typekind;
    referred->ReleaseTypeAttr(attributes);
    return kind == TKIND_ENUM ? VT_I4 : VT_DISPATCH;
  }
  if (type.vt == VT_SAFEARRAY) return VT_ARRAY | VT_BSTR;
  return type.vt;
}

std::vector<Member> MembersOf(ITypeInfo* info) {
  std::vector<Member> members;
  TYPEATTR* attributes = nullptr;
  if (FAILED(info->GetTypeAttr(&attributes))) return members;
  const WORD count = attributes->cFuncs;
  info->ReleaseTypeAttr(attributes);
  for (UINT i = 0; i < count; ++i) {
    FUNCDESC* function = nullptr;
    if (FAILED(info->GetFuncDesc(i, &function))) continue;
    Member member;
    member.id = function->memid;
    member.flags = function->invkind == INVOKE_PROPERTYGET     ? DISPATCH_PROPERTYGET
                   : function->invkind == INVOKE_PROPERTYPUT    ? DISPATCH_PROPERTYPUT
                   : function->invkind == INVOKE_PROPERTYPUTREF ? DISPATCH_PROPERTYPUTREF
                                                                : DISPATCH_METHOD;
    for (SHORT k = 0; k < function->cParams; ++k) {
      const ELEMDESC& element = function->lprgelemdescParam[k];
      const bool out = (element.wParamFlags & PARAMFLAG_FOUT) != 0;
      const TYPEDESC& type = element.tdesc.vt == VT_PTR && element.tdesc.lptdesc ? *element.tdesc.lptdesc : element.tdesc;
      member.parameters.push_back({ValueType(info, type), out});
    }
    BSTR name = nullptr;
    UINT names = 0;
    if (SUCCEEDED(info->GetNames(member.id, &name, 1, &names)) && names == 1) {
      member.name = ToUtf8(name);
      SysFreeString(name);
    }
    info->ReleaseFuncDesc(function);
    members.push_back(std::move(member));
  }
  return members;
}

// The value a well-behaved script passes.
Argument Plausible(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return {"\"sweep\"", Text("sweep")};
    case VT_BOOL: return {"False", Variant::Bool(false)};
    case VT_R8: return {"1.0", Variant::Double(1.0)};
    case VT_DATE: return {"date 1", Variant::Date(1.0)};
    case VT_I8:
    case VT_UI8: return {"0 (64-bit)", Variant::Int64(0)};
    case VT_DISPATCH:
    case VT_UNKNOWN: return {"Nothing", Variant::Dispatch(nullptr)};
    case VT_ARRAY | VT_BSTR: return {"[\"sweep\"]", TextArray({"sweep"})};
    default: return {"0", Variant::Int32(0)};
  }
}

// The bad values every [in] parameter is given in turn.
std::vector<Argument> BadInputs(IDispatch* object) {
  std::vector<Argument> bad;
  bad.push_back({"Empty", Variant()});
  VARIANT null_value;
  VariantInit(&null_value);
  null_value.vt = VT_NULL;
  bad.push_back({"Null", Variant::Adopt(null_value)});
  bad.push_back({"a text with a NUL inside", Text(std::string_view("na\0me", 5))});
  bad.push_back({"\"\"", Text("")});
  bad.push_back({"a null text", NullText()});
  bad.push_back({"a text of 1 MiB", Text(std::string(std::size_t{1} << 20, 'x'))});
  bad.push_back({"a text with a quote, CR, LF and TAB", Text("a\"b\r\nc\td")});
  bad.push_back({"a text of blanks", Text("   ")});
  bad.push_back({"\"-1\"", Text("-1")});
  bad.push_back({"-1", Variant::Int32(-1)});
  bad.push_back({"INT32_MIN", Variant::Int32(std::numeric_limits<LONG>::min())});
  bad.push_back({"INT32_MAX", Variant::Int32(std::numeric_limits<LONG>::max())});
  bad.push_back({"INT64_MAX", Variant::Int64(std::numeric_limits<LONGLONG>::max())});
  bad.push_back({"1e300", Variant::Double(1e300)});
  bad.push_back({"NaN", Variant::Double(std::nan(""))});
  bad.push_back({"True", Variant::Bool(true)});
  bad.push_back({"the object itself", Variant::Dispatch(object)});
  bad.push_back({"the object itself as IUnknown", Variant::Unknown(object)});
  bad.push_back({"an empty array", TextArray({})});
  bad.push_back({"an array with a NUL text", TextArray({std::string("a\0b", 3), ""})});
  VARIANT missing;
  VariantInit(&missing);
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  bad.push_back({"a missing argument", Variant::Adopt(missing)});
  return bad;
}

// A by-reference VARIANT slot for an [out] parameter; the slot itself lives in `storage`.
Variant OutSlot(VARIANT* storage) {
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = storage;
  return Variant::Adopt(ref);
}

// The bad slots every [out] parameter is given in turn.
std::vector<Argument> BadOutputs(LONG* number) {
  std::vector<Argument> bad;
  bad.push_back({"a value instead of a slot", Variant::Int32(0)});
  VARIANT wrong;
  VariantInit(&wrong);
  wrong.vt = VT_BYREF | VT_I4;
  wrong.plVal = number;
  bad.push_back({"a slot of a 32-bit number", Variant::Adopt(wrong)});
  bad.push_back({"a null slot", OutSlot(nullptr)});
  return bad;
}

bool Expected(HRESULT hr, const CallFailure& failure) {
  switch (hr) {
    case S_OK:
    case S_FALSE:
    case DISP_E_TYPEMISMATCH:
    case DISP_E_OVERFLOW:
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTFOUND:
    case DISP_E_BADVARTYPE:
    case E_INVALIDARG:
    case E_POINTER:
      return true;
    case DISP_E_EXCEPTION:
      return !failure.description.empty();
    default:
      return false;
  }
}

}  // namespace

std::string DispatchInterfaceName(IDispatch* object) {
  Ptr<ITypeInfo> info;
  if (!object || FAILED(object->GetTypeInfo(0, 0, info.Out())) || !info) return {};
  BSTR name = nullptr;
  if (FAILED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr))) return {};
  std::string text = ToUtf8(name);
  SysFreeString(name);
  return text;
}

SweepReport SweepMembers(IDispatch* object, const std::function<void()>& after_each) {
  SweepReport report;
  Ptr<ITypeInfo> info;
  if (!object || FAILED(object->GetTypeInfo(0, 0, info.Out())) || !info) return report;
  report.interface_name = DispatchInterfaceName(object);
  const std::vector<Argument> bad_inputs = BadInputs(object);
  LateBoundCaller caller(object);
  for (const Member& member : MembersOf(info.get())) {
    const std::size_t count = member.parameters.size();
    // The plausible arguments; the [out] slots write into `outs`.
    std::vector<VARIANT> outs(count);
    for (VARIANT& out : outs) VariantInit(&out);
    LONG number = 0;
    const std::vector<Argument> bad_outputs = BadOutputs(&number);
    auto plausible = [&](std::size_t k) {
      return member.parameters[k].out ? Argument{"a slot", OutSlot(&outs[k])} : Plausible(member.parameters[k].vt);
    };
    auto call = [&](std::size_t bad_at, const Argument* bad) {
      std::vector<Variant> arguments;
      std::string shown;
      for (std::size_t k = 0; k < count; ++k) {
        Argument argument = k == bad_at ? Argument{bad->shown, bad->value} : plausible(k);
        shown += (k ? ", " : "") + argument.shown;
        arguments.push_back(std::move(argument.value));
      }
      Variant result;
      const HRESULT hr = caller.InvokeId(member.id, member.flags, arguments, &result);
      ++report.calls;
      if (!Expected(hr, caller.failure())) report.odd.push_back({report.interface_name + "." + member.name + "(" + shown + ")", hr});
      if (hr == S_OK && !bad && result->vt == VT_DISPATCH && result->pdispVal) {
        report.handed_back.emplace_back(result->pdispVal);
      }
      for (VARIANT& out : outs) VariantClear(&out);
      if (after_each) after_each();
    };
    call(count, nullptr);
    for (std::size_t k = 0; k < count; ++k) {
      for (const Argument& bad : member.parameters[k].out ? bad_outputs : bad_inputs) call(k, &bad);
    }
    // One argument too many, one too few.
    std::vector<Variant> extra;
    for (std::size_t k = 0; k <= count; ++k) extra.push_back(k < count ? plausible(k).value : Variant::Int32(0));
    caller.InvokeId(member.id, member.flags, extra, nullptr);
    if (count > 0) caller.InvokeId(member.id, member.flags, {}, nullptr);
    report.calls += count > 0 ? 2 : 1;
    for (VARIANT& out : outs) VariantClear(&out);
  }
  return report;
}

}  // namespace com::testing
