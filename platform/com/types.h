#pragma once

#include <cstdint>

// The widths of the Windows types that COM interfaces are written against. They are kept
// exactly (LONG is 32-bit, VARIANT_BOOL 16-bit, OLECHAR UTF-16) because vtable signatures,
// VARIANT members and the values stored through out-pointers depend on them.

using BYTE = std::uint8_t;
using CHAR = char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using WORD = std::uint16_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using FLOAT = float;
using DOUBLE = double;
using BOOL = std::int32_t;
using SCODE = std::int32_t;
using LCID = std::uint32_t;
using DISPID = std::int32_t;

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// A 16-bit boolean whose true value has all bits set.
using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Days since 1899-12-30 00:00; the fraction is the time of day (see platform/com/date.h).
using DATE = double;

// The locale that the type libraries of the suite are written for (English, United States).
inline constexpr LCID kLocaleEnglishUs = 1033;
