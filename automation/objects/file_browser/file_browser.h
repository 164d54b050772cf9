// CFileBrowser: the file functions of one storage server for scripts: its image folders, the
// folders and files of a directory, its disks, the size and free space of the disk under a
// path, new folders, deletion and whether a path exists. Every method sends one "control
// FileBrowser -<Request>:"<path>"" line on the server's main connection and turns the reply
// into a result or the library's COM error (source the FileBrowser coclass). Paths are the
// server's own texts and go into the line as values: one holding CR, LF, NUL or a double quote
// is refused with code 6 before anything is sent.
//
// The server object makes one and gives it its identity; one made directly through COM has no
// identity, and every command it sends is "Connection lost". The three listing methods hand out
// one collection each, the same object on every call, refilled by each successful call of its
// kind. Single-threaded apartment object: one thread, no lock.
#pragma once

#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/file_browser/listing_parse.h"
#include "automation/model/servers/lv_host_id.h"
#include "automation/objects/collections/object_collection.h"
#include "platform/com/object.h"
#include "platform/com/ptr.h"

class CLVResponse;

namespace lumivanex {

class CFileBrowser : public com::ObjectRoot,
                     public com::DispatchImpl<IFileBrowser>,
                     public com::SupportErrorInfoImpl<IFileBrowser>,
                     public ObjectError {
 public:
  using Interfaces = com::InterfaceList<IFileBrowser, ISupportErrorInfo>;

  CFileBrowser() : ObjectError(CLSID_FileBrowser) {}
  // Makes the three collections; one that cannot be made ends the creation with its result.
  HRESULT FinalConstruct();
  void FinalRelease();

  // Takes `hostId` unless it is empty (LVHostID::IsEmpty), which keeps the identity it has.
  void SetHostID(const LVHostID& hostId);
  const LVHostID& hostId() const { return hostId_; }

  // The listings. A refused reply changes nothing; code 5 with "Connection lost" or "<status>
  // <description>. <extended description>" ("<status>. <body>" when the reply has a body).
  HRESULT GetImageDirs(IImageDirs** pVal) override;
  // Folders first, then files, each in the server's order.
  HRESULT GetListDir(BSTR dirPath, IFilesList** pVal) override;
  // The disks of the last listing that held any (the same command as GetListDir).
  HRESULT GetDiskList(BSTR imageDir, IDiskList** pVal) override;
  // Bytes of the disk under `Path`: free to the server, and its size. Code 5 "An unexpected
  // error has occurred. FreeSpace is empty." (DiskSize) when the reply holds no value.
  HRESULT GetDiskFreeSpace(BSTR Path, LONGLONG* pVal) override;
  HRESULT GetDiskSize(BSTR Path, LONGLONG* pVal) override;
  HRESULT CreateDir(BSTR dirPath) override;
  HRESULT Delete(BSTR Path) override;
  // VARIANT_TRUE when the server finds the path; VARIANT_FALSE with S_OK when it answers that
  // the path is not there (SaysPathIsAbsent); any other refusal is code 5.
  HRESULT CheckExists(BSTR Path, VARIANT_BOOL* exist) override;

 private:
  // Sends "control FileBrowser -<request>:"<path>"" into `reply` (its result key set by the
  // caller): S_OK when a reply came, else the failure reported.
  HRESULT Send(const char* request, BSTR path, CLVResponse& reply);
  // The server-failure step of a refused reply: code 5 with its detail, no log line.
  HRESULT Refused(const CLVResponse& reply);
  // Sends a listing request, parses an accepted reply and refills `collection` from `records`.
  template <class Interface, class Collection, class Element, class Record>
  HRESULT List(BSTR path, const char* request, Collection& collection,
               const std::vector<SharedPtr<Record>>& records, const char* interface_name,
               Interface** out);
  HRESULT DiskFigure(const char* request, const char* key, BSTR path, LONGLONG* pVal);
  // A request without an answer of its own (CreateDir, Delete).
  HRESULT Act(const char* request, BSTR path);

  LVHostID hostId_;
  FileBrowserLists lists_;
  com::Ptr<com::Instance<CImageDirs>> imageDirs_;
  com::Ptr<com::Instance<CFilesList>> files_;
  com::Ptr<com::Instance<CDiskList>> disks_;
};

}  // namespace lumivanex
