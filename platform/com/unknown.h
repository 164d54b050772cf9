#pragma once

#include "platform/com/guid.h"

// The root interface of every COM object, and the class-object interface.
//
// Vtable layout is part of the contract: an interface's slots are its virtual functions in
// declaration order after those of its base, so interfaces declare no destructor and no other
// virtual function. Implementations must not let a C++ exception leave any of their members.
//
// Rules of IUnknown that every object of the suite keeps:
//  - QueryInterface with a null out-pointer gives E_POINTER; an interface the object lacks gives
//    E_NOINTERFACE and stores null; asking for IUnknown always gives the same pointer (identity).
//  - An interface answers for its bases too (asking a derived interface's object for the base
//    gives a pointer whose vtable starts with the base's slots).
//  - AddRef and Release return the new count for diagnostics only; the object ends when the
//    count drops to 0.
struct IUnknown {
  static constexpr IID kIid = com::MakeGuid("00000000-0000-0000-C000-000000000046");

  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};
inline constexpr IID IID_IUnknown = IUnknown::kIid;

// Creates the objects of one class. CreateInstance with a non-null `outer` makes the new object
// part of that aggregate and then only IUnknown may be asked for (CLASS_E_NOAGGREGATION else, and
// for classes that cannot be aggregated). LockServer(TRUE/FALSE) holds or releases the module.
struct IClassFactory : IUnknown {
  static constexpr IID kIid = com::MakeGuid("00000001-0000-0000-C000-000000000046");
  using Base = IUnknown;

  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};
inline constexpr IID IID_IClassFactory = IClassFactory::kIid;
