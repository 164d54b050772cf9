/*
 * Defines HRESULT as a signed 32-bit number, with helpers that build and split it and the named
 * codes. The top bit is the severity, so a failure is simply a negative value; the facility sits
 * above the low 16 bits, which hold the code. Everything is constexpr, so the codes can serve as
 * case labels and in static assertions.
 */
#pragma once

#include <cstdint>

// COM result codes. The numbers are those of the platform: callers compare them, scripts show
// them and the Parts name them, so a constant never changes its value.

using HRESULT = std::int32_t;

// Tests the sign, not equality with S_OK: S_FALSE is 1 and counts as success. Code that must tell
// the two apart, such as a loop over an enumerator, has to compare with S_OK.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

inline constexpr std::uint32_t SEVERITY_SUCCESS = 0;
inline constexpr std::uint32_t SEVERITY_ERROR = 1;
inline constexpr std::uint32_t FACILITY_NULL = 0;
inline constexpr std::uint32_t FACILITY_DISPATCH = 2;
inline constexpr std::uint32_t FACILITY_ITF = 4;
inline constexpr std::uint32_t FACILITY_WIN32 = 7;

// MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x200) gives 0x80040200. Only `code` is masked, so a
// facility wider than its field would spill into the severity bit or past it.
constexpr HRESULT MAKE_HRESULT(std::uint32_t severity, std::uint32_t facility, std::uint32_t code) {
  return static_cast<HRESULT>((severity << 31) | (facility << 16) | (code & 0xFFFF));
}
constexpr std::uint32_t HRESULT_CODE(HRESULT hr) { return static_cast<std::uint32_t>(hr) & 0xFFFF; }
// The cast to unsigned comes first because shifting a negative value right would bring in copies
// of the sign bit. For 0x80070005 the result is 7.
constexpr std::uint32_t HRESULT_FACILITY(HRESULT hr) {
  return (static_cast<std::uint32_t>(hr) >> 16) & 0x1FFF;
}

// A Windows error code as an HRESULT of FACILITY_WIN32; 0 stays S_OK.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t error) {
  // Error 5 becomes 0x80070005, which equals E_ACCESSDENIED. Only the low 16 bits of `error`
  // survive, and zero needs its own case because the severity bit would make it a failure.
  return error == 0 ? 0 : static_cast<HRESULT>((error & 0xFFFF) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

// Pastes a `u` onto the literal, so the argument must be a bare number. The values from 0x80000000
// up do not fit a signed 32-bit integer, hence the explicit cast.
#define LUMIVANE_HR(value) static_cast<HRESULT>(value##u)

inline constexpr HRESULT S_OK = 0;
// A success that carries a "no" or "less than asked": Next returns it when the items run out,
// GetErrorInfo when the slot is empty.
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = LUMIVANE_HR(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = LUMIVANE_HR(0x80004002);
inline constexpr HRESULT E_POINTER = LUMIVANE_HR(0x80004003);
inline constexpr HRESULT E_ABORT = LUMIVANE_HR(0x80004004);
inline constexpr HRESULT E_FAIL = LUMIVANE_HR(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = LUMIVANE_HR(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = LUMIVANE_HR(0x80070005);
inline constexpr HRESULT E_HANDLE = LUMIVANE_HR(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = LUMIVANE_HR(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = LUMIVANE_HR(0x80070057);

inline constexpr HRESULT RPC_E_CHANGED_MODE = LUMIVANE_HR(0x80010106);
inline constexpr HRESULT RPC_E_DISCONNECTED = LUMIVANE_HR(0x80010108);
inline constexpr HRESULT RPC_E_WRONG_THREAD = LUMIVANE_HR(0x8001010E);
inline constexpr HRESULT RPC_S_CALLPENDING = LUMIVANE_HR(0x80010115);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = LUMIVANE_HR(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = LUMIVANE_HR(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = LUMIVANE_HR(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = LUMIVANE_HR(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = LUMIVANE_HR(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = LUMIVANE_HR(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = LUMIVANE_HR(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = LUMIVANE_HR(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = LUMIVANE_HR(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = LUMIVANE_HR(0x8002000B);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = LUMIVANE_HR(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = LUMIVANE_HR(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = LUMIVANE_HR(0x8002000F);

inline constexpr HRESULT TYPE_E_REGISTRYACCESS = LUMIVANE_HR(0x8002801C);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = LUMIVANE_HR(0x8002801D);
inline constexpr HRESULT TYPE_E_INVDATAREAD = LUMIVANE_HR(0x80028018);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = LUMIVANE_HR(0x8002802B);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = LUMIVANE_HR(0x80029C4A);

// From here on the codes are in facility 4, the same as FACILITY_ITF. An interface's own code
// built there with a low part such as 0x0154 could not be told from REGDB_E_CLASSNOTREG.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = LUMIVANE_HR(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = LUMIVANE_HR(0x80040111);
inline constexpr HRESULT REGDB_E_READREGDB = LUMIVANE_HR(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = LUMIVANE_HR(0x80040151);
inline constexpr HRESULT REGDB_E_KEYMISSING = LUMIVANE_HR(0x80040152);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = LUMIVANE_HR(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = LUMIVANE_HR(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = LUMIVANE_HR(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = LUMIVANE_HR(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = LUMIVANE_HR(0x800401F9);

#undef LUMIVANE_HR
