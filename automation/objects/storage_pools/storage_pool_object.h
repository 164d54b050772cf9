// CStoragePool: one storage pool of a server, as the last refresh read it. Only the server
// object makes it (no coclass, no class object) and gives it its record at once; the object
// never changes afterwards. Single-threaded apartment object.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/model/records/storage_pool.h"
#include "platform/com/object.h"

namespace lumivanex {

class CStoragePool : public com::ObjectRoot, public com::DispatchImpl<IStoragePool> {
 public:
  using Interfaces = com::InterfaceList<IStoragePool>;

  void SetRecord(const SharedPtr<StoragePoolDescriptor>& record) { record_ = record; }

  // The record's values (empty texts and 0 without one); E_POINTER for a null out-pointer.
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT get_Path(BSTR* pVal) override;
  HRESULT get_SizeMB(LONG* pVal) override;
  HRESULT get_AvailSpaceMB(LONG* pVal) override;

 private:
  const StoragePoolDescriptor& Record() const;

  SharedPtr<StoragePoolDescriptor> record_;
};

}  // namespace lumivanex
