#include "platform/com/variant.h"

#include <cstring>
#include <new>

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/value_types.h"

namespace com::detail {

std::size_t ValueSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

bool IsValueType(VARTYPE vt) {
  return vt == VT_EMPTY || vt == VT_NULL || (vt != VT_VARIANT && ValueSize(vt) != 0);
}

}  // namespace com::detail

namespace {

using com::detail::IsValueType;
using com::detail::ValueSize;

bool IsValidTag(VARTYPE vt) {
  const VARTYPE base = vt & VT_TYPEMASK;
  if ((vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) != 0) return false;
  if (vt & VT_ARRAY) return ValueSize(base) != 0;
  if (vt & VT_BYREF) return ValueSize(base) != 0;
  return IsValueType(base);
}

// Copies the value that a non-BYREF, non-array `src` holds into `dest` (cleared), deeply.
HRESULT CopyValue(VARIANT* dest, const VARIANT* src) {
  VARIANT copy = *src;
  if (src->vt & VT_ARRAY) {
    if (src->parray) {
      const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
      if (FAILED(hr)) return hr;
    }
  } else if (src->vt == VT_BSTR) {
    if (src->bstrVal) {
      copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    }
  } else if (src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) {
    if (src->punkVal) src->punkVal->AddRef();
  }
  *dest = copy;
  return S_OK;
}

}  // namespace

void VariantInit(VARIANTARG* v) {
  std::memset(v, 0, sizeof(*v));
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  if (!IsValidTag(v->vt)) return DISP_E_BADVARTYPE;
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      const HRESULT hr = SafeArrayDestroy(v->parray);
      if (FAILED(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal) {
      v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  if (!IsValidTag(src->vt)) return DISP_E_BADVARTYPE;
  VARIANT copy;
  HRESULT hr = (src->vt & VT_BYREF) ? (copy = *src, S_OK) : CopyValue(&copy, src);
  if (FAILED(hr)) return hr;
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  if (!IsValidTag(src->vt) || !src->byref) return DISP_E_BADVARTYPE;
  const VARTYPE target = src->vt & ~VT_BYREF;
  VARIANT value;
  VariantInit(&value);
  if (target == VT_VARIANT) {
    if (src->pvarVal->vt & VT_BYREF) return E_INVALIDARG;
    value = *src->pvarVal;
  } else {
    value.vt = target;
    const std::size_t size = (target & VT_ARRAY) ? sizeof(SAFEARRAY*) : ValueSize(target);
    std::memcpy(&value.llVal, src->byref, size);
  }
  VARIANT copy;
  HRESULT hr = CopyValue(&copy, &value);
  if (FAILED(hr)) return hr;
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

namespace com {

Variant::Variant(const Variant& other) {
  VariantInit(&v_);
  if (FAILED(VariantCopy(&v_, &other.v_))) throw std::bad_alloc();
}

#define LUMIVANE_VARIANT_FACTORY(Name, Type, tag, member) \
  Variant Variant::Name(Type value) {                     \
    Variant result;                                       \
    result.v_.vt = tag;                                   \
    result.v_.member = value;                             \
    return result;                                        \
  }
LUMIVANE_VARIANT_FACTORY(Int16, SHORT, VT_I2, iVal)
LUMIVANE_VARIANT_FACTORY(Int32, LONG, VT_I4, lVal)
LUMIVANE_VARIANT_FACTORY(UInt32, ULONG, VT_UI4, ulVal)
LUMIVANE_VARIANT_FACTORY(Int64, LONGLONG, VT_I8, llVal)
LUMIVANE_VARIANT_FACTORY(UInt64, ULONGLONG, VT_UI8, ullVal)
LUMIVANE_VARIANT_FACTORY(Double, DOUBLE, VT_R8, dblVal)
LUMIVANE_VARIANT_FACTORY(Date, DATE, VT_DATE, date)
#undef LUMIVANE_VARIANT_FACTORY

Variant Variant::Bool(bool value) {
  Variant result;
  result.v_.vt = VT_BOOL;
  result.v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return result;
}

Variant Variant::Text(std::string_view utf8) {
  Variant result;
  result.v_.bstrVal = AllocBstr(utf8);
  result.v_.vt = VT_BSTR;
  return result;
}

Variant Variant::Text(std::u16string_view text) {
  Variant result;
  result.v_.bstrVal = AllocBstr(text);
  result.v_.vt = VT_BSTR;
  return result;
}

Variant Variant::Dispatch(IDispatch* object) {
  Variant result;
  result.v_.vt = VT_DISPATCH;
  result.v_.pdispVal = object;
  if (object) object->AddRef();
  return result;
}

Variant Variant::Unknown(IUnknown* object) {
  Variant result;
  result.v_.vt = VT_UNKNOWN;
  result.v_.punkVal = object;
  if (object) object->AddRef();
  return result;
}

Variant Variant::Adopt(const VARIANT& v) {
  Variant result;
  result.v_ = v;
  return result;
}

}  // namespace com
