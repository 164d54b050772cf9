#include "automation/objects/file_browser/file_browser.h"

#include "automation/core/errors/reply_detail.h"
#include "automation/model/file_browser/browser_request.h"
#include "automation/objects/file_browser/listing_items.h"
#include "automation/objects/object_making.h"
#include "control_client/browser_answers.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/profile.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/com/bstr.h"

namespace lumivanex {
namespace {

// The module of the server's browser, and the plug-in name its lines carry.
constexpr char kBrowser[] = "FileBrowser";
constexpr char kEmptyValue[] = "An unexpected error has occurred.";

}  // namespace

HRESULT CFileBrowser::FinalConstruct() {
  if (const HRESULT hr = MakeObject(&imageDirs_); FAILED(hr)) return CreationFailed(hr, "CImageDirs");
  if (const HRESULT hr = MakeObject(&files_); FAILED(hr)) return CreationFailed(hr, "CFileList");
  if (const HRESULT hr = MakeObject(&disks_); FAILED(hr)) return CreationFailed(hr, "CDiskList");
  return S_OK;
}

void CFileBrowser::FinalRelease() {
  imageDirs_.Reset();
  files_.Reset();
  disks_.Reset();
}

void CFileBrowser::SetHostID(const LVHostID& hostId) {
  if (!hostId.IsEmpty()) hostId_ = hostId;
}

HRESULT CFileBrowser::Send(const char* request, BSTR path, CLVResponse& reply) {
  const int sent = SendBrowserRequest(hostId_.ToHostID(), kBrowser, request, com::ToUtf8(path), reply);
  ClearObjectError();
  return sent == LumivaneFacade::kResponseOk ? S_OK : NotSent(sent, reply);
}

HRESULT CFileBrowser::Refused(const CLVResponse& reply) {
  SetErrorText(ListRefusalDetail(reply));
  return ReportObjectError(LUMIVANE_ERR_ERROR);
}

template <class Interface, class Collection, class Element, class Record>
HRESULT CFileBrowser::List(BSTR path, const char* request, Collection& collection,
                           const std::vector<SharedPtr<Record>>& records, const char* interface_name,
                           Interface** out) {
  ClearObjectError();
  if (!out) return NullPointerPassed();
  CLVResponse reply(Profile::kAutomation);
  reply.SetResultKey(request);
  if (const HRESULT hr = Send(request, path, reply); FAILED(hr)) return hr;
  if (!ListingAccepted(reply)) return Refused(reply);
  ParseListing(reply.GetXmlText(), lists_);
  *out = nullptr;
  collection.Clear();
  for (const SharedPtr<Record>& record : records) {
    if (!record.Get()) continue;
    // An element that cannot be made is left out; the listing goes on with the others.
    com::Ptr<com::Instance<Element>> element;
    if (FAILED(MakeObject(&element))) continue;
    element->SetRecord(record);
    collection.Add(static_cast<IDispatch*>(element.get()));
  }
  const HRESULT asked = static_cast<Interface&>(collection).QueryInterface(Interface::kIid, reinterpret_cast<void**>(out));
  return FAILED(asked) ? QueryFailed(asked, interface_name) : S_OK;
}

HRESULT CFileBrowser::GetImageDirs(IImageDirs** pVal) {
  return List<IImageDirs, CImageDirs, CImageDirInfo>(nullptr, "ImageDirs", *imageDirs_.get(), lists_.imageDirs,
                                                     "IImageDirs", pVal);
}

HRESULT CFileBrowser::GetListDir(BSTR dirPath, IFilesList** pVal) {
  return List<IFilesList, CFilesList, CFileData>(dirPath, "ListDir", *files_.get(), lists_.files, "IFilesList", pVal);
}

HRESULT CFileBrowser::GetDiskList(BSTR imageDir, IDiskList** pVal) {
  return List<IDiskList, CDiskList, CDiskInfo>(imageDir, "ListDir", *disks_.get(), lists_.disks, "IDiskList", pVal);
}

HRESULT CFileBrowser::DiskFigure(const char* request, const char* key, BSTR path, LONGLONG* pVal) {
  ClearObjectError();
  if (!pVal) return NullPointerPassed();
  *pVal = 0;
  CLVResponse reply(Profile::kAutomation);
  reply.SetResultKey(key);
  if (const HRESULT hr = Send(request, path, reply); FAILED(hr)) return hr;
  const std::string value = reply.GetResultValue();
  // A number is no "Completed", so the reply counts as failed unless it says "Failed".
  const bool failed = value.rfind("Failed", 0) == 0 || value.rfind("Failure", 0) == 0;
  if (!reply.IsOK() || (!reply.IsSucceeded() && failed)) return Refused(reply);
  if (value.empty()) {
    SetErrorText(std::string(kEmptyValue).append(" ").append(key).append(" is empty."));
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  *pVal = ReadSignedDecimal(value);
  return S_OK;
}

HRESULT CFileBrowser::GetDiskFreeSpace(BSTR Path, LONGLONG* pVal) {
  return DiskFigure("GetFreeSpace", "FreeSpace", Path, pVal);
}

HRESULT CFileBrowser::GetDiskSize(BSTR Path, LONGLONG* pVal) {
  return DiskFigure("GetDiskSize", "DiskSize", Path, pVal);
}

HRESULT CFileBrowser::Act(const char* request, BSTR path) {
  ClearObjectError();
  CLVResponse reply(Profile::kAutomation);
  if (const HRESULT hr = Send(request, path, reply); FAILED(hr)) return hr;
  if (!reply.IsOK() || !reply.IsSucceeded()) return Refused(reply);
  return S_OK;
}

HRESULT CFileBrowser::CreateDir(BSTR dirPath) { return Act("CreateDir", dirPath); }

HRESULT CFileBrowser::Delete(BSTR Path) { return Act("Delete", Path); }

HRESULT CFileBrowser::CheckExists(BSTR Path, VARIANT_BOOL* exist) {
  ClearObjectError();
  if (!exist) return NullPointerPassed();
  *exist = VARIANT_FALSE;
  CLVResponse reply(Profile::kAutomation);
  reply.SetResultKey("CheckExists");
  if (const HRESULT hr = Send("CheckExists", Path, reply); FAILED(hr)) return hr;
  if (reply.IsOK() && reply.IsSucceeded()) {
    *exist = VARIANT_TRUE;
    return S_OK;
  }
  if (reply.IsOK() && SaysPathIsAbsent(reply.GetResultValue())) return S_OK;
  return Refused(reply);
}

}  // namespace lumivanex
