// The elements of the file browser's collections: a disk (CDiskInfo), a folder or file
// (CFileData) and an image folder (CImageDirInfo). Each shows one listing record to scripts,
// read-only, and keeps it alive as long as the element lives. The file browser makes them and
// gives them their record; one made directly through COM holds none and answers 0 and empty
// texts. Getters fail only with E_POINTER for a null out-pointer, without error information.
// Single-threaded apartment objects.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/model/file_browser/file_records.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/com/object.h"

namespace lumivanex {

// The element frame: the record and SetRecord, which keeps the record it has for an empty one.
template <class Record>
class ListingItem {
 public:
  void SetRecord(const SharedPtr<Record>& record) {
    if (record.Get()) record_ = record;
  }

 protected:
  const Record& Shown() const {
    static const Record none;
    return record_.Get() ? *record_ : none;
  }

 private:
  SharedPtr<Record> record_;
};

class CDiskInfo : public com::ObjectRoot,
                  public com::DispatchImpl<IDiskInfo>,
                  public com::SupportErrorInfoImpl<IDiskInfo>,
                  public ListingItem<LVDiskInfo> {
 public:
  using Interfaces = com::InterfaceList<IDiskInfo, ISupportErrorInfo>;

  HRESULT get_Name(BSTR* pVal) override;
  // Megabytes.
  HRESULT get_TotalSize(LONGLONG* pVal) override;
  HRESULT get_FreeSize(LONGLONG* pVal) override;
};

class CFileData : public com::ObjectRoot,
                  public com::DispatchImpl<IFileData>,
                  public com::SupportErrorInfoImpl<IFileData>,
                  public ListingItem<LVFileInfo> {
 public:
  using Interfaces = com::InterfaceList<IFileData, ISupportErrorInfo>;

  HRESULT get_Name(BSTR* pVal) override;
  // Bytes; 0 for a folder.
  HRESULT get_Size(LONGLONG* pVal) override;
  // The server's text as it came.
  HRESULT get_Date(BSTR* pVal) override;
  // Always empty: listings carry no path of their entries.
  HRESULT get_Path(BSTR* pVal) override;
  // VARIANT_TRUE (-1) for a folder.
  HRESULT get_IsFolder(VARIANT_BOOL* pVal) override;
};

class CImageDirInfo : public com::ObjectRoot,
                      public com::DispatchImpl<IImageDirInfo>,
                      public com::SupportErrorInfoImpl<IImageDirInfo>,
                      public ListingItem<LVImageDirInfo> {
 public:
  using Interfaces = com::InterfaceList<IImageDirInfo, ISupportErrorInfo>;

  HRESULT get_Name(BSTR* pVal) override;
  // 0: the server tells no total of an image folder.
  HRESULT get_TotalSize(ULONGLONG* pVal) override;
  // The bytes free on the folder's volume.
  HRESULT get_FreeSize(ULONGLONG* pVal) override;
};

}  // namespace lumivanex
