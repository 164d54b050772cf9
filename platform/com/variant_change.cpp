// VariantChangeType: the coercions that late-bound calls need, in the English (United States)
// text forms.
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/com/date.h"
#include "platform/com/dispatch.h"
#include "platform/com/value_types.h"
#include "platform/com/variant.h"

namespace {

// A numeric value read from a variant, kept exact where it can be.
struct Number {
  // The kind says which one of the three members below holds the value; ReadNumber and ParseNumber
  // leave the other two at 0, so reading the wrong member gives 0 rather than garbage.
  enum Kind { kSigned, kUnsigned, kReal } kind = kSigned;
  std::int64_t s = 0;
  std::uint64_t u = 0;
  double r = 0;
};

// Converts to UTF-8 and cuts blanks, tabs and line ends from both sides. Text made only of these
// comes back empty, which ParseNumber then refuses as a type mismatch, so a blank string does not
// convert to 0.
std::string Trimmed(BSTR text) {
  std::string s = com::ToUtf8(text);
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Only `a` is lowered, so `b` must be given in lower case. Both must end together: "tru" and
// "truex" do not equal "true".
bool EqualsNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    // The cast matters because tolower is undefined for negative values, which the bytes of
    // non-ASCII UTF-8 text can be where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return i == a.size() && b[i] == 0;
}

// Reads decimal text: integers exactly, anything with a fraction or exponent as a double.
HRESULT ParseNumber(const std::string& text, Number* n) {
  if (text.empty()) return DISP_E_TYPEMISMATCH;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // std::from_chars accepts no leading plus, so it is stepped over here: "+5" is parsed as "5". A
  // lone "+" leaves digits == end and is refused below.
  const char* digits = begin + (text[0] == '+' ? 1 : 0);
  // Text without a point or exponent is tried as an integer first, since a double holds integers
  // exactly only up to 2^53.
  if (text.find_first_of(".eE") == std::string::npos) {
    if (text[0] == '-') {
      std::int64_t value = 0;
      const auto [p, ec] = std::from_chars(begin, end, value);
      if (ec == std::errc() && p == end) {
        *n = {Number::kSigned, value, 0, 0};
        return S_OK;
      }
      // Only a well-formed integer that is too large goes on to the double parse:
      // "-9223372036854775809" does not fit 64 bits and becomes a real of about -9.22e18. Stray
      // characters, as in "-5x", end here.
      if (ec != std::errc::result_out_of_range || p != end) return DISP_E_TYPEMISMATCH;
    } else {
      std::uint64_t value = 0;
      const auto [p, ec] = std::from_chars(digits, end, value);
      if (ec == std::errc() && p == end && digits != end && *digits != '-') {
        *n = {Number::kUnsigned, 0, value, 0};
        return S_OK;
      }
      // The same rule above the unsigned limit: "18446744073709551616" is 2^64 and goes on as a
      // real, so it can still convert to VT_R8, while an integer target reports overflow.
      if (ec != std::errc::result_out_of_range || p != end) return DISP_E_TYPEMISMATCH;
    }
  }
  double value = 0;
  const auto [p, ec] = std::from_chars(digits, end, value);
  // The whole text must be consumed. "1e" stops after the 1 and "1.5 kg" at the blank, so both are
  // mismatches. This comes before the range test, so malformed text is never reported as an
  // overflow.
  if (p != end || digits == end || *digits == '+') return DISP_E_TYPEMISMATCH;
  if (ec == std::errc::result_out_of_range || !std::isfinite(value)) return DISP_E_OVERFLOW;
  if (ec != std::errc()) return DISP_E_TYPEMISMATCH;
  *n = {Number::kReal, 0, 0, value};
  return S_OK;
}

// Widens each source type to one of the three kinds, so that the range checks need not know the
// source tag. VT_EMPTY reads as signed 0 and a nonzero boolean as -1. Tags without a numeric
// reading, interfaces among them, fall to the mismatch.
HRESULT ReadNumber(const VARIANT& v, Number* n) {
  switch (v.vt) {
    case VT_EMPTY: *n = {}; return S_OK;
    case VT_I1: *n = {Number::kSigned, v.cVal, 0, 0}; return S_OK;
    case VT_I2: *n = {Number::kSigned, v.iVal, 0, 0}; return S_OK;
    case VT_I4: *n = {Number::kSigned, v.lVal, 0, 0}; return S_OK;
    case VT_INT: *n = {Number::kSigned, v.intVal, 0, 0}; return S_OK;
    case VT_I8: *n = {Number::kSigned, v.llVal, 0, 0}; return S_OK;
    case VT_BOOL: *n = {Number::kSigned, v.boolVal ? -1 : 0, 0, 0}; return S_OK;
    case VT_UI1: *n = {Number::kUnsigned, 0, v.bVal, 0}; return S_OK;
    case VT_UI2: *n = {Number::kUnsigned, 0, v.uiVal, 0}; return S_OK;
    case VT_UI4: *n = {Number::kUnsigned, 0, v.ulVal, 0}; return S_OK;
    case VT_UINT: *n = {Number::kUnsigned, 0, v.uintVal, 0}; return S_OK;
    case VT_UI8: *n = {Number::kUnsigned, 0, v.ullVal, 0}; return S_OK;
    case VT_R4: *n = {Number::kReal, 0, 0, v.fltVal}; return S_OK;
    case VT_R8: *n = {Number::kReal, 0, 0, v.dblVal}; return S_OK;
    case VT_DATE: *n = {Number::kReal, 0, 0, v.date}; return S_OK;
    case VT_BSTR: return ParseNumber(Trimmed(v.bstrVal), n);
    default: return DISP_E_TYPEMISMATCH;
  }
}

// An integer in [min, max]; a real is rounded half to even first.
HRESULT ToSigned(const Number& n, std::int64_t min, std::int64_t max, std::int64_t* out) {
  switch (n.kind) {
    case Number::kSigned:
      if (n.s < min || n.s > max) return DISP_E_OVERFLOW;
      *out = n.s;
      return S_OK;
    case Number::kUnsigned:
      if (n.u > static_cast<std::uint64_t>(max)) return DISP_E_OVERFLOW;
      *out = static_cast<std::int64_t>(n.u);
      return S_OK;
    case Number::kReal: {
      const double r = std::nearbyint(n.r);
      // For the 64-bit maximum the cast rounds up to 2^63 and adding 1.0 changes nothing, so the
      // strict comparison still keeps out 2^63, whose cast would be undefined. For VT_I2, 32766.5
      // rounds to 32766 and fits, while 32767.5 rounds to 32768 and overflows. The negated form
      // also turns NaN into an overflow.
      if (!(r >= static_cast<double>(min) && r < static_cast<double>(max) + 1.0)) return DISP_E_OVERFLOW;
      *out = static_cast<std::int64_t>(r);
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT ToUnsigned(const Number& n, std::uint64_t max, std::uint64_t* out) {
  switch (n.kind) {
    case Number::kSigned:
      // A true boolean (-1) becomes all bits set, as for the platform's unsigned types.
      if (n.s < 0 || static_cast<std::uint64_t>(n.s) > max) return DISP_E_OVERFLOW;
      *out = static_cast<std::uint64_t>(n.s);
      return S_OK;
    case Number::kUnsigned:
      if (n.u > max) return DISP_E_OVERFLOW;
      *out = n.u;
      return S_OK;
    case Number::kReal: {
      const double r = std::nearbyint(n.r);
      // Rounding comes first, so -0.5 becomes negative zero, passes the test and gives 0, while
      // -0.6 becomes -1 and overflows. With the 64-bit maximum the upper bound is 2^64, itself
      // excluded.
      if (!(r >= 0 && r < static_cast<double>(max) + 1.0)) return DISP_E_OVERFLOW;
      *out = static_cast<std::uint64_t>(r);
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

// Integers beyond 2^53 may lose their low digits here; the integer targets therefore go through
// ToSigned and ToUnsigned instead.
double ToReal(const Number& n) {
  switch (n.kind) {
    case Number::kSigned: return static_cast<double>(n.s);
    case Number::kUnsigned: return static_cast<double>(n.u);
    case Number::kReal: return n.r;
  }
  return 0;
}

// The caller owns the BSTR put into `out`. Convert copies a BSTR source before it gets here, so
// the default branch sees only integer kinds and needs no text form for a real.
HRESULT ToText(const VARIANT& v, USHORT flags, BSTR* out) {
  char buffer[64];
  std::string text;
  switch (v.vt) {
    case VT_EMPTY: break;
    case VT_BOOL:
      text = (flags & VARIANT_ALPHABOOL) ? (v.boolVal ? "True" : "False") : (v.boolVal ? "-1" : "0");
      break;
    case VT_R4:
      // Seven significant digits hide the noise of widening a float: 0.1f prints as "0.1", not as
      // 0.100000001490116, which the 15 digits used for VT_R8 would show.
      std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(v.fltVal));
      text = buffer;
      break;
    case VT_R8:
      std::snprintf(buffer, sizeof buffer, "%.15G", v.dblVal);
      text = buffer;
      break;
    case VT_DATE:
      text = com::DateText(v.date);
      if (text.empty()) return DISP_E_OVERFLOW;
      break;
    default: {
      Number n;
      const HRESULT hr = ReadNumber(v, &n);
      if (FAILED(hr)) return hr;
      text = n.kind == Number::kSigned ? std::to_string(n.s) : std::to_string(n.u);
    }
  }
  *out = SysAllocStringLen(nullptr, 0);
  // An empty text, as from VT_EMPTY, keeps this zero-length BSTR, so the result is an allocated
  // empty string and not a null pointer.
  if (!*out) return E_OUTOFMEMORY;
  if (!text.empty()) {
    SysFreeString(*out);
    *out = com::AllocBstr(std::string_view(text));
  }
  return S_OK;
}

// Text is matched against the two words first and then read as a number: " TRUE " and "2" give
// true, "0.0" gives false, and "yes" is a mismatch.
HRESULT ToBool(const VARIANT& v, VARIANT_BOOL* out) {
  if (v.vt == VT_BSTR) {
    const std::string text = Trimmed(v.bstrVal);
    if (EqualsNoCase(text, "true")) {
      *out = VARIANT_TRUE;
      return S_OK;
    }
    if (EqualsNoCase(text, "false")) {
      *out = VARIANT_FALSE;
      return S_OK;
    }
  }
  Number n;
  const HRESULT hr = ReadNumber(v, &n);
  if (FAILED(hr)) return hr;
  *out = ToReal(n) != 0 || (n.kind == Number::kUnsigned && n.u != 0) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ToInterface(const VARIANT& v, VARTYPE vt, VARIANT* out) {
  out->vt = vt;
  // The pointer is nulled before any return, because the tag is already set and
  // VariantChangeTypeEx clears the result on failure. An empty or null source ends as a null
  // interface with S_OK.
  out->punkVal = nullptr;
  if (v.vt == VT_EMPTY) return S_OK;
  if (v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  if (!v.punkVal) return S_OK;
  // QueryInterface hands over a reference, which `out` then owns. punkVal serves both targets
  // since the interface pointers share the union.
  const HRESULT hr = v.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                               reinterpret_cast<void**>(&out->punkVal));
  return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

// Converts the non-BYREF `v` to `vt` into `out` (empty on entry).
HRESULT Convert(const VARIANT& v, USHORT flags, VARTYPE vt, VARIANT* out) {
  // Equal tags are copied before the refusals below, so VT_NULL to VT_NULL and an array to the
  // same array type succeed while every other conversion of them is a mismatch.
  if (v.vt == vt) return VariantCopy(out, &v);
  if (v.vt == VT_NULL || (v.vt & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  Number n;
  std::int64_t s = 0;
  std::uint64_t u = 0;
  HRESULT hr = S_OK;
  auto number = [&]() { return ReadNumber(v, &n); };
  switch (vt) {
    case VT_EMPTY: return S_OK;
    case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_I8: {
      if (FAILED(hr = number())) return hr;
      const std::int64_t max = vt == VT_I1 ? INT8_MAX : vt == VT_I2 ? INT16_MAX : vt == VT_I8 ? INT64_MAX : INT32_MAX;
      // The minimum is derived from the maximum: 127 gives -127 - 1 = -128. In this order
      // INT64_MAX gives INT64_MIN without overflowing.
      if (FAILED(hr = ToSigned(n, -max - 1, max, &s))) return hr;
      // Zeroes the whole 8-byte slot first, so the bytes beyond a narrower member are defined.
      out->llVal = 0;
      if (vt == VT_I1) out->cVal = static_cast<CHAR>(s);
      else if (vt == VT_I2) out->iVal = static_cast<SHORT>(s);
      else if (vt == VT_I8) out->llVal = s;
      else out->lVal = static_cast<LONG>(s);
      break;
    }
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UINT: case VT_UI8: {
      if (FAILED(hr = number())) return hr;
      const std::uint64_t max = vt == VT_UI1 ? UINT8_MAX : vt == VT_UI2 ? UINT16_MAX : vt == VT_UI8 ? UINT64_MAX : UINT32_MAX;
      // Only a true boolean turns into all bits set: to VT_UI1 it gives 255. A VT_I2 holding -1
      // has the same Number but goes to ToUnsigned and overflows.
      if (n.kind == Number::kSigned && n.s == -1 && v.vt == VT_BOOL) {
        u = max;
      } else if (FAILED(hr = ToUnsigned(n, max, &u))) {
        return hr;
      }
      out->ullVal = 0;
      if (vt == VT_UI1) out->bVal = static_cast<BYTE>(u);
      else if (vt == VT_UI2) out->uiVal = static_cast<USHORT>(u);
      else if (vt == VT_UI8) out->ullVal = u;
      else out->ulVal = static_cast<ULONG>(u);
      break;
    }
    case VT_R4: {
      if (FAILED(hr = number())) return hr;
      const double r = ToReal(n);
      // Checked before the cast, because narrowing a double outside the float range is undefined.
      // 1e39 and infinities stop here.
      if (std::fabs(r) > FLT_MAX) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<FLOAT>(r);
      break;
    }
    case VT_R8:
      if (FAILED(hr = number())) return hr;
      out->dblVal = ToReal(n);
      break;
    case VT_DATE: {
      // A string is read by ParseDateText alone, with no fallback to ReadNumber; the numeric path
      // below is for the other source types.
      if (v.vt == VT_BSTR) {
        const auto date = com::ParseDateText(com::ToUtf8(v.bstrVal));
        if (!date) return DISP_E_TYPEMISMATCH;
        out->date = *date;
        break;
      }
      if (FAILED(hr = number())) return hr;
      const double r = ToReal(n);
      if (!(r >= com::kMinDate && r < com::kMaxDateExclusive)) return DISP_E_OVERFLOW;
      out->date = r;
      break;
    }
    case VT_BOOL:
      if (FAILED(hr = ToBool(v, &out->boolVal))) return hr;
      break;
    case VT_BSTR:
      if (FAILED(hr = ToText(v, flags, &out->bstrVal))) return hr;
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return ToInterface(v, vt, out);
    default:
      return com::detail::IsValueType(vt) ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
  }
  // The tag is set last. Until then `out` is still VT_EMPTY, so after a failure VariantClear does
  // not try to free a half-written member.
  out->vt = vt;
  return S_OK;
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID, USHORT flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (vt & VT_BYREF) return DISP_E_BADVARTYPE;
  // Array tags pass this test and are settled in Convert, which either copies the same array type
  // or reports a mismatch.
  if (!(vt & VT_ARRAY) && !com::detail::IsValueType(vt)) return DISP_E_BADVARTYPE;
  VARIANT source;
  VariantInit(&source);
  // Working on an own copy is what lets `dest` be `src`, and it resolves a BYREF source, so
  // Convert sees a plain value.
  HRESULT hr = VariantCopyInd(&source, src);
  if (FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  // The string work in Convert can throw; catching it here keeps the exception from crossing an
  // HRESULT interface and lets both temporaries be cleared.
  try {
    hr = Convert(source, flags, vt, &result);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  VariantClear(&source);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // `dest` is touched only once the conversion has succeeded. If its own tag cannot be cleared,
  // the result is freed and `dest` stays as it was. Otherwise the plain struct assignment passes
  // ownership on, so `result` must not be cleared afterwards.
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
  return VariantChangeTypeEx(dest, src, kLocaleEnglishUs, flags, vt);
}
