// CAuthentificationInfo: the credentials a server object logs in with. Each server object makes
// one and hands that same object out; the script sets Login and Password (and IsChap) before
// Connect. Single-threaded apartment object; no lock.
#pragma once

#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "platform/com/object.h"

namespace lumivanex {

class CAuthentificationInfo : public com::ObjectRoot,
                              public com::DispatchImpl<IAuthentificationInfo>,
                              public ObjectError {
 public:
  using Interfaces = com::InterfaceList<IAuthentificationInfo>;

  CAuthentificationInfo();

  // Getters: a null out-pointer gives E_POINTER with the error text "% Null pointer passed";
  // texts come back whole, embedded NULs included, and null when the stored text is null.
  HRESULT get_Login(BSTR* pVal) override;
  HRESULT get_Password(BSTR* pVal) override;
  HRESULT get_IsChap(VARIANT_BOOL* pVal) override;
  // Setters always succeed: a text is copied up to its first NUL, a null text stores null; the
  // CHAP flag is kept as given (-1 stays -1).
  HRESULT put_Login(BSTR value) override;
  HRESULT put_Password(BSTR value) override;
  HRESULT put_IsChap(VARIANT_BOOL value) override;

  // For the server object: the texts as UTF-8, and whether CHAP is asked for (any non-zero).
  std::string LoginText() const { return login_.Utf8(); }
  std::string PasswordText() const { return password_.Utf8(); }
  bool IsChap() const { return isChap_ != 0; }

 private:
  com::Bstr login_;
  com::Bstr password_;
  VARIANT_BOOL isChap_ = 0;
};

}  // namespace lumivanex
