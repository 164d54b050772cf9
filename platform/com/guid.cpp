/*
 * Converts GUIDs to and from text, hashes them and makes random ones. GuidText does the formatting
 * for all the writers, while the readers narrow the wide text to ASCII and leave the parsing to
 * ParseGuid. The C-style functions check their pointers and report through HRESULTs or a length.
 */
#include "platform/com/guid.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/progid.h"
#include "platform/com/task_memory.h"
#include "platform/os/crypto.h"
#include "platform/os/error.h"

namespace com {

std::string GuidText(const GUID& g) {
  // 38 characters with braces and hyphens, plus the NUL.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return text;
}

std::u16string GuidText16(const GUID& guid) {
  const std::string text = GuidText(guid);
  return std::u16string(text.begin(), text.end());
}

// The assertion shows that GUID has no padding, so equal GUIDs have equal bytes and equal hashes.
// Multiplying one half first matters: with a plain `a ^ b`, every GUID whose halves are equal
// would hash to 0.
std::size_t GuidHash::operator()(const GUID& g) const noexcept {
  std::uint64_t a, b;
  static_assert(sizeof(GUID) == 16);
  std::memcpy(&a, &g, 8);
  std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
  return static_cast<std::size_t>(a * 0x9E3779B97F4A7C15ull ^ b);
}

}  // namespace com

namespace {

// The ASCII text of a wide GUID text; empty when it holds anything else.
std::string Narrow(LPCOLESTR text) {
  std::string narrow;
  for (; *text; ++text) {
    // The length limit stops the walk early on long input, which could not be a GUID anyway.
    if (*text > 0x7F || narrow.size() > 64) return {};
    narrow.push_back(static_cast<char>(*text));
  }
  return narrow;
}

}  // namespace

int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity) {
  if (!text || capacity < 39) return 0;
  const std::u16string wide = com::GuidText16(guid);
  std::memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
  return 39;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  *guid = GUID_NULL;
  std::array<std::uint8_t, 16> bytes;
  if (!os::RandomBytes(bytes.data(), bytes.size())) {
    const os::ErrorCode error = os::ThreadError();
    // An error of 0 would turn into S_OK, so it is reported as E_FAIL.
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  // In the identifier's text order: the version in the high half of byte 6, the variant in the
  // two high bits of byte 8.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  // For example 0xFF becomes 0xBF and 0x12 becomes 0x92, so the first digit of the fourth group is
  // 8, 9, A or B.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  // Shifts rather than a memcpy make the text show the bytes in order on any byte order: 12 34 56
  // 78 gives 0x12345678.
  guid->Data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
                static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
  guid->Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  guid->Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid->Data4, &bytes[8], 8);
  return S_OK;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!*text) return E_OUTOFMEMORY;
  StringFromGUID2(clsid, *text, 39);
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  if (!text || !iid) return E_INVALIDARG;
  const std::string narrow = Narrow(text);
  // ParseGuid also takes the 36-character form without braces; the length test rules it out here.
  const auto guid = narrow.size() == 38 ? com::ParseGuid(narrow) : std::nullopt;
  if (!guid) return CO_E_CLASSSTRING;
  *iid = *guid;
  return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  // The first character alone decides: a GUID without braces is looked up as a ProgID, and a
  // malformed braced one never is.
  if (text[0] == u'{') return IIDFromString(text, clsid);
  return CLSIDFromProgID(text, clsid);
}
