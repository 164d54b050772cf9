#pragma once

#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/com/variant.h"

// SAFEARRAY: a counted array whose descriptor knows its element type. The runtime builds
// one-dimensional arrays (vectors) of BSTR, VARIANT, interface pointers and the fixed-size
// numeric types; the element functions copy what they put and get (a BSTR is duplicated, an
// interface gets a reference). Arrays are not thread-safe; the functions are safe from any
// thread for distinct arrays.
struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;

// A new vector of `bounds[0].cElements` zeroed elements of type `vt` from index `lLbound`; null
// for more than one dimension, an element type outside the supported set or short memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG elements);
// Frees the elements (BSTRs, references, variants) and the array; DISP_E_ARRAYISLOCKED while
// locked. Null is allowed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// A deep copy; E_OUTOFMEMORY leaves `*copy` null.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// Bounds of dimension `dim` (1-based); DISP_E_BADINDEX for another dimension.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
// Copies element `indices[0]` out of / into the array; DISP_E_BADINDEX outside the bounds.
// GetElement gives the caller its own copy; PutElement stores a copy of `value` (for BSTR
// arrays `value` is a BSTR, for interface arrays an interface pointer, for VARIANT arrays a
// VARIANT*) and frees what the element held.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
// Locks the array (it cannot be destroyed while locked) and gives its element storage.
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
