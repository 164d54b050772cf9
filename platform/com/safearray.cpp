/*
 * Builds one-dimensional arrays whose element type is kept in a header in front of the descriptor
 * that callers hold. Creation makes two zeroed blocks, one for header and descriptor and one for
 * the elements, and destruction frees both. CopyElement and ClearElement decide per type what
 * owning an element means, and the functions that copy, put, get and destroy elements rely on
 * them. Bounds are checked in one place, Offset, before an element is touched by index.
 */
#include "platform/com/safearray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/com/dispatch.h"
#include "platform/com/value_types.h"

namespace {

// The descriptor with the element type kept in front of it.
struct ArrayBlock {
  VARTYPE vt;
  SAFEARRAY array;
};

// Steps back from the descriptor to the start of the block that calloc returned. Valid only for a
// descriptor made by SafeArrayCreateVector, as any other has no type in front of it.
ArrayBlock* BlockOf(SAFEARRAY* array) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(array) - offsetof(ArrayBlock, array));
}

VARTYPE TypeOf(SAFEARRAY* array) { return BlockOf(array)->vt; }

USHORT FeaturesOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN: return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT: return FADF_HAVEVARTYPE | FADF_VARIANT;
    default: return FADF_HAVEVARTYPE;
  }
}

// `offset` counts from zero, whatever the lower bound, and is not checked here. The multiplication
// is done in size_t: with a 64-bit size_t, 0x20000000 elements of 8 bytes reach 0x100000000, which
// 32 bits would wrap to 0.
void* ElementAt(SAFEARRAY* array, ULONG offset) {
  return static_cast<char*>(array->pvData) + static_cast<std::size_t>(offset) * array->cbElements;
}

// Frees what one element owns and zeroes it.
void ClearElement(VARTYPE vt, void* element) {
  switch (vt) {
    case VT_BSTR: SysFreeString(*static_cast<BSTR*>(element)); break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (IUnknown* p = *static_cast<IUnknown**>(element)) p->Release();
      break;
    case VT_VARIANT: VariantClear(static_cast<VARIANT*>(element)); break;
    default: break;
  }
  // Zero is the empty state of the owning types (null pointer, VT_EMPTY), so clearing the element
  // again frees nothing twice.
  std::memset(element, 0, com::detail::ValueSize(vt));
}

// Copies one element from `from` (in the element's own storage form) into zeroed `to`.
HRESULT CopyElement(VARTYPE vt, const void* from, void* to) {
  switch (vt) {
    case VT_BSTR: {
      BSTR text = *static_cast<const BSTR*>(from);
      BSTR copy = nullptr;
      // The length comes from the BSTR itself, so embedded null characters survive. A null BSTR is
      // copied as null and is not a failure.
      if (text && !(copy = SysAllocStringLen(text, SysStringLen(text)))) return E_OUTOFMEMORY;
      *static_cast<BSTR*>(to) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* p = *static_cast<IUnknown* const*>(from);
      if (p) p->AddRef();
      *static_cast<IUnknown**>(to) = p;
      return S_OK;
    }
    case VT_VARIANT:
      VariantInit(static_cast<VARIANT*>(to));
      return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default:
      std::memcpy(to, from, com::detail::ValueSize(vt));
      return S_OK;
  }
}

// Turns a caller's index into an offset from zero. With lower bound 5 and 3 elements, index 7
// gives 2, while 4 gives -1 and 8 gives 3, both refused. The difference is taken in 64 bits
// because two distant LONGs can overflow one.
HRESULT Offset(SAFEARRAY* array, const LONG* indices, ULONG* offset) {
  if (!array || !indices) return E_INVALIDARG;
  const LONGLONG at = static_cast<LONGLONG>(indices[0]) - array->rgsabound[0].lLbound;
  if (at < 0 || at >= static_cast<LONGLONG>(array->rgsabound[0].cElements)) return DISP_E_BADINDEX;
  *offset = static_cast<ULONG>(at);
  return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  if (dims != 1 || !bounds) return nullptr;
  return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG elements) {
  const std::size_t size = com::detail::ValueSize(vt);
  if (size == 0) return nullptr;
  auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
  if (!block) return nullptr;
  // calloc may return null for zero elements, which would look like short memory, so an empty
  // array still gets storage for one. The descriptor keeps the true count of 0.
  void* data = std::calloc(elements == 0 ? 1 : elements, size);
  if (!data) {
    std::free(block);
    return nullptr;
  }
  block->vt = vt;
  SAFEARRAY* array = &block->array;
  array->cDims = 1;
  array->fFeatures = FeaturesOf(vt);
  array->cbElements = static_cast<ULONG>(size);
  array->pvData = data;
  array->rgsabound[0] = {elements, lower_bound};
  return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  const VARTYPE vt = TypeOf(array);
  // The elements go first, since their storage and the type in the header are both needed to
  // release what they own.
  for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) ClearElement(vt, ElementAt(array, i));
  std::free(array->pvData);
  std::free(BlockOf(array));
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!array) return S_OK;
  const VARTYPE vt = TypeOf(array);
  SAFEARRAY* result = SafeArrayCreateVector(vt, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
  if (!result) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) {
    const HRESULT hr = CopyElement(vt, ElementAt(array, i), ElementAt(result, i));
    if (FAILED(hr)) {
      // Elements not yet reached are still zero, so destroying the partial result releases just
      // what was copied. It has no locks of its own, whatever the source has, so the destruction
      // is not refused.
      SafeArrayDestroy(result);
      return hr;
    }
  }
  *copy = result;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (!array || !vt) return E_INVALIDARG;
  *vt = TypeOf(array);
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

// The bound is inclusive: lower bound 5 with 3 elements gives 7. An empty array gives one less
// than its lower bound, so a loop from lower to upper runs zero times.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = static_cast<LONG>(static_cast<LONGLONG>(array->rgsabound[0].lLbound) +
                             array->rgsabound[0].cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
  ULONG at = 0;
  HRESULT hr = Offset(array, indices, &at);
  if (FAILED(hr)) return hr;
  if (!value) return E_INVALIDARG;
  const VARTYPE vt = TypeOf(array);
  // CopyElement expects zeroed storage. What the caller's buffer held before is overwritten
  // without being released.
  std::memset(value, 0, com::detail::ValueSize(vt));
  return CopyElement(vt, ElementAt(array, at), value);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
  ULONG at = 0;
  HRESULT hr = Offset(array, indices, &at);
  if (FAILED(hr)) return hr;
  const VARTYPE vt = TypeOf(array);
  // BSTR and interface arrays take the value itself, the others a pointer to it.
  const bool by_value = vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH;
  if (!by_value && !value) return E_INVALIDARG;
  alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)] = {};
  // The copy is made before the old element is freed, so a failure leaves the array unchanged and
  // an element's own value can be put back into it. For by-value types the address of `value`
  // stands for the element's storage, and a null pointer is a valid value.
  hr = CopyElement(vt, by_value ? static_cast<const void*>(&value) : value, fresh);
  if (FAILED(hr)) return hr;
  void* element = ElementAt(array, at);
  ClearElement(vt, element);
  // Moves ownership from `fresh` into the element, so `fresh` must not be cleared afterwards.
  std::memcpy(element, fresh, array->cbElements);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0xFFFF) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// Success leaves the array locked until SafeArrayUnaccessData; on failure `*data` is not written.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  const HRESULT hr = SafeArrayLock(array);
  if (SUCCEEDED(hr)) *data = array->pvData;
  return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }
