// CFileBrowser: browses a server's folders and files for a script. The server object makes one
// and gives it its identity. So far it keeps that identity; its members come with the file
// browser's own work and answer E_NOTIMPL until then. Single-threaded apartment object.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/servers/lv_host_id.h"
#include "platform/com/object.h"

namespace lumivanex {

class CFileBrowser : public com::ObjectRoot,
                     public com::DispatchImpl<IFileBrowser>,
                     public com::SupportErrorInfoImpl<IFileBrowser>,
                     public ObjectError {
 public:
  using Interfaces = com::InterfaceList<IFileBrowser, ISupportErrorInfo>;

  CFileBrowser() : ObjectError(CLSID_FileBrowser) {}

  // Takes `hostId` unless it is empty (LVHostID::IsEmpty), which keeps the identity it has.
  void SetHostID(const LVHostID& hostId);
  const LVHostID& hostId() const { return hostId_; }

  HRESULT GetImageDirs(IImageDirs**) override { return E_NOTIMPL; }
  HRESULT GetListDir(BSTR, IFilesList**) override { return E_NOTIMPL; }
  HRESULT GetDiskList(BSTR, IDiskList**) override { return E_NOTIMPL; }
  HRESULT GetDiskFreeSpace(BSTR, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT GetDiskSize(BSTR, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT CreateDir(BSTR) override { return E_NOTIMPL; }
  HRESULT Delete(BSTR) override { return E_NOTIMPL; }
  HRESULT CheckExists(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  LVHostID hostId_;
};

}  // namespace lumivanex
