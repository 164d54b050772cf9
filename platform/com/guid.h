#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/os/hex_digits.h"

// GUIDs in the Windows layout: a 32-bit, two 16-bit and eight 8-bit fields. Their text is
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case hexadecimal digits, the fields in
// order and the eight bytes as two groups of 2 and 6.
struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
  }
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

namespace com {

namespace detail {
constexpr std::optional<std::uint64_t> HexField(std::string_view text, std::size_t at, std::size_t digits) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int d = os::HexDigitValue(text[at + i]);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(d);
  }
  return value;
}
}  // namespace detail

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without the braces, digits in either
// case; nullopt for anything else. Usable at compile time for the GUID constants.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
    return std::nullopt;
  }
  const auto d1 = detail::HexField(text, 0, 8);
  const auto d2 = detail::HexField(text, 9, 4);
  const auto d3 = detail::HexField(text, 14, 4);
  if (!d1 || !d2 || !d3) return std::nullopt;
  GUID guid{static_cast<std::uint32_t>(*d1), static_cast<std::uint16_t>(*d2),
            static_cast<std::uint16_t>(*d3), {}};
  constexpr std::size_t kByteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    const auto b = detail::HexField(text, kByteAt[i], 2);
    if (!b) return std::nullopt;
    guid.Data4[i] = static_cast<std::uint8_t>(*b);
  }
  return guid;
}

// A GUID constant from its text; a malformed text does not compile.
consteval GUID MakeGuid(std::string_view text) {
  const std::optional<GUID> guid = ParseGuid(text);
  if (!guid) throw "malformed GUID text";
  return *guid;
}

// The "{...}" text of a GUID, upper case.
std::string GuidText(const GUID& guid);
std::u16string GuidText16(const GUID& guid);

struct GuidHash {
  std::size_t operator()(const GUID& guid) const noexcept;
};

}  // namespace com

// The platform's text functions over GUIDs. StringFromGUID2 writes the braced text and its NUL
// into `text` and returns the number of characters written with the NUL (39), or 0 when
// `capacity` is too small. StringFromCLSID gives the text in memory from CoTaskMemAlloc.
// IIDFromString and CLSIDFromString read the braced form (CO_E_CLASSSTRING otherwise);
// CLSIDFromString also accepts a ProgID and gives its registered class (see progid.h).

int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity);
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);

// A new random GUID (version 4, variant 1: "XXXXXXXX-XXXX-4XXX-[89AB]XXX-XXXXXXXXXXXX"), from the
// operating system's random source. E_INVALIDARG for a null `guid`; when the system has no
// random bytes to give, the failure as HRESULT_FROM_WIN32 of the system's error and GUID_NULL.
// Safe from any thread.
HRESULT CoCreateGuid(GUID* guid);
