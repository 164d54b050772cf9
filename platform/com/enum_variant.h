#pragma once

#include "platform/com/guard.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// IEnumVARIANT: walks a sequence of VARIANTs; each one handed out is the caller's own copy.
struct IEnumVARIANT : IUnknown {
  static constexpr IID kIid = com::MakeGuid("00020404-0000-0000-C000-000000000046");
  using Base = IUnknown;

  // Copies up to `count` items into `items`; S_FALSE when fewer were left. `fetched` may be
  // null only when `count` is 1.
  virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
  // Skips `count` items; S_FALSE when fewer were left.
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  // A new enumerator over the same items at the same position.
  virtual HRESULT Clone(IEnumVARIANT** copy) = 0;

  // Runs each member of an implementation in the object's apartment (guard.h), as the
  // generated interfaces' guards do.
  template <class Impl>
  struct Guard;
};
inline constexpr IID IID_IEnumVARIANT = IEnumVARIANT::kIid;

template <class Impl>
struct IEnumVARIANT::Guard : Impl {
  HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    return com::GuardCall(this, [&] { return Impl::Next(count, items, fetched); });
  }
  HRESULT Skip(ULONG count) override {
    return com::GuardCall(this, [&] { return Impl::Skip(count); });
  }
  HRESULT Reset() override {
    return com::GuardCall(this, [&] { return Impl::Reset(); });
  }
  HRESULT Clone(IEnumVARIANT** copy) override {
    return com::GuardCall(this, [&] { return Impl::Clone(copy); });
  }
};

namespace com {

// A copying enumerator: it takes its own copies of `items` (each interface gets a reference)
// and keeps no reference to whoever made it, so later changes of the source do not reach it.
// Clones share the copies. E_OUTOFMEMORY when copying fails.
HRESULT CreateVariantEnumerator(const VARIANT* items, ULONG count, REFIID iid, void** enumerator);

}  // namespace com
