/*
 * Answers the pool's properties from its record, or from a default one when it has none, so the
 * getters need no record check.
 */
#include "automation/objects/storage_pools/storage_pool_object.h"

#include "automation/objects/text_out.h"

namespace lumivanex {

const StoragePoolDescriptor& CStoragePool::Record() const {
  // Made once and shared, so the returned reference stays valid after the call.
  static const StoragePoolDescriptor none;
  return record_.Get() ? *record_ : none;
}

HRESULT CStoragePool::get_Name(BSTR* pVal) { return TextOut(Record().name, pVal); }

HRESULT CStoragePool::get_Path(BSTR* pVal) { return TextOut(Record().path, pVal); }

HRESULT CStoragePool::get_SizeMB(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Record().sizeMB;
  return S_OK;
}

HRESULT CStoragePool::get_AvailSpaceMB(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Record().freeMB;
  return S_OK;
}

}  // namespace lumivanex
