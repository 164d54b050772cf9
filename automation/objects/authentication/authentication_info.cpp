/*
 * Holds a login, a password and a CHAP flag for scripts to set and read back. Setters cut texts at
 * the first NUL, and getters hand out a fresh copy that the caller owns.
 */
#include "automation/objects/authentication/authentication_info.h"

#include <algorithm>
#include <new>

namespace lumivanex {
namespace {

// The text up to its first NUL; null for a null text.
com::Bstr UpToFirstNul(BSTR value) {
  if (!value) return com::Bstr();
  const std::u16string_view text = com::View(value);
  // Without a NUL, find returns npos, the largest value, and min picks the full length; for "ab",
  // NUL, "c" it picks 2 and keeps "ab".
  return com::Bstr(text.substr(0, std::min(text.find(u'\0'), text.size())));
}

HRESULT CopyWhole(const com::Bstr& stored, BSTR* out) {
  *out = stored.Copy();
  // A stored null legitimately copies to null, so a null result counts as a failed allocation only
  // when there was text to copy.
  if (stored.get() && !*out) throw std::bad_alloc();
  return S_OK;
}

}  // namespace

CAuthentificationInfo::CAuthentificationInfo()
    : ObjectError(CLSID_AuthentificationInfo), login_(std::u16string_view()), password_(std::u16string_view()) {}

HRESULT CAuthentificationInfo::get_Login(BSTR* pVal) {
  if (!pVal) return NullPointerPassed();
  return CopyWhole(login_, pVal);
}

HRESULT CAuthentificationInfo::get_Password(BSTR* pVal) {
  if (!pVal) return NullPointerPassed();
  return CopyWhole(password_, pVal);
}

HRESULT CAuthentificationInfo::get_IsChap(VARIANT_BOOL* pVal) {
  if (!pVal) return NullPointerPassed();
  *pVal = isChap_;
  return S_OK;
}

HRESULT CAuthentificationInfo::put_Login(BSTR value) {
  login_ = UpToFirstNul(value);
  return S_OK;
}

HRESULT CAuthentificationInfo::put_Password(BSTR value) {
  password_ = UpToFirstNul(value);
  return S_OK;
}

HRESULT CAuthentificationInfo::put_IsChap(VARIANT_BOOL value) {
  isChap_ = value;
  return S_OK;
}

}  // namespace lumivanex
