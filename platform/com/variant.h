#pragma once

#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

// VARIANT: a tagged value of the automation types. The tag `vt` names the member in use; a
// VT_ARRAY tag marks a SAFEARRAY of the element type in its low bits, a VT_BYREF tag a pointer
// to a value of that type that the variant does not own.
using VARTYPE = std::uint16_t;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    LONGLONG* pllVal;
    FLOAT* pfltVal;
    DOUBLE* pdblVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    DATE* pdate;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
    CHAR* pcVal;
    USHORT* puiVal;
    ULONG* pulVal;
    ULONGLONG* pullVal;
    INT* pintVal;
    UINT* puintVal;
  };
};
using VARIANTARG = VARIANT;

// Flags of VariantChangeTypeEx.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;

// Sets VT_EMPTY without looking at the old content.
void VariantInit(VARIANTARG* v);
// Frees what the variant owns (BSTR, interface reference, array) and sets VT_EMPTY. A BYREF
// variant owns nothing. DISP_E_BADVARTYPE for a tag outside the supported types (unchanged).
HRESULT VariantClear(VARIANTARG* v);
// Clears `dest`, then makes it a deep copy of `src`: a BSTR is duplicated with its embedded
// NULs, an interface gets a reference of its own, an array is copied with its elements; a BYREF
// variant is copied as the same pointer. E_OUTOFMEMORY leaves `dest` empty.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// As VariantCopy, but a BYREF source is copied as the value it points to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src);
// Converts `src` (a BYREF source is read through) to type `vt` into `dest`, which may be `src`
// itself; `dest` is cleared first. The conversions among the integer types, R4, R8, BOOL, BSTR,
// DATE, EMPTY, DISPATCH and UNKNOWN are supported: a value out of the target's range gives
// DISP_E_OVERFLOW, text that is not a number (or a date, or True/False) and any pair without a
// conversion give DISP_E_TYPEMISMATCH, a target type outside the set DISP_E_BADVARTYPE. On
// failure `dest` is unchanged. Texts are read and written in the English (United States) form
// whatever `lcid` says. VARIANT_ALPHABOOL writes a boolean as "True"/"False" instead of "-1"/"0".
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID lcid, USHORT flags, VARTYPE vt);

namespace com {

// Owns one VARIANT and clears it at the end. Copying makes a deep copy (VariantCopy); a failed
// copy throws std::bad_alloc.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
  Variant& operator=(Variant other) noexcept {
    std::swap(v_, other.v_);
    return *this;
  }
  ~Variant() { VariantClear(&v_); }

  static Variant Int16(SHORT value);
  static Variant Int32(LONG value);
  static Variant UInt32(ULONG value);
  static Variant Int64(LONGLONG value);
  static Variant UInt64(ULONGLONG value);
  static Variant Double(DOUBLE value);
  static Variant Bool(bool value);
  static Variant Date(DATE value);
  static Variant Text(std::string_view utf8);
  static Variant Text(std::u16string_view text);
  // Holds a new reference to `object` (VT_DISPATCH / VT_UNKNOWN; null allowed).
  static Variant Dispatch(IDispatch* object);
  static Variant Unknown(IUnknown* object);
  // Takes a VARIANT that the caller owns.
  static Variant Adopt(const VARIANT& v);

  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }
  VARIANT* operator->() { return &v_; }
  const VARIANT* operator->() const { return &v_; }
  // Clears and gives the address for an out-parameter.
  VARIANT* Out() {
    VariantClear(&v_);
    return &v_;
  }
  VARIANT Detach() {
    VARIANT v = v_;
    VariantInit(&v_);
    return v;
  }

 private:
  VARIANT v_;
};

}  // namespace com
