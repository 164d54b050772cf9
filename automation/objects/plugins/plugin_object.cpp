/*
 * Answers the plug-ins' name and runs their two server queries. Both queries clear the object's
 * error, check the out-pointer, send to the stored host, and tell a command that got no answer
 * from one the server refused before they parse anything. Snapshots become objects in the
 * collection made by FinalConstruct, while patterns go into a new array.
 */
#include "automation/objects/plugins/plugin_object.h"

#include <new>
#include <vector>

#include "automation/core/errors/reply_detail.h"
#include "automation/core/utilities/text_utilities.h"
#include "automation/model/records/reply_body.h"
#include "automation/objects/snapshots/snapshot_object.h"
#include "automation/objects/text_out.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/command_builder.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/com/safearray.h"

namespace lumivanex {

template <class I>
HRESULT NamedPlugin<I>::get_Name(BSTR* pVal) {
  if (!pVal) return this->NullPointerPassed();
  return TextOut(name_, pVal);
}

// The template's body is visible only in this source file, so each interface needs its
// instantiation here; without it get_Name would not link.
template class NamedPlugin<IPlugin>;
template class NamedPlugin<IIBVPlugin>;
template class NamedPlugin<IVTLPlugin>;

HRESULT CIBVPlugin::FinalConstruct() {
  com::Instance<CSnapshots>* made = nullptr;
  const HRESULT hr = com::Instance<CSnapshots>::Create(&made);
  if (FAILED(hr)) return CreationFailed(hr, "CSnapshots");
  collection_ = com::Ptr<com::Instance<CSnapshots>>(made);
  return S_OK;
}

void CIBVPlugin::FinalRelease() { collection_.Reset(); }

HRESULT CIBVPlugin::GetSnapshots(BSTR deviceId, ISnapshots** pVal) {
  ClearObjectError();
  if (!pVal) return NullPointerPassed();
  CLVResponse reply(Profile::kAutomation);
  const int sent = LumivaneFacade::GetSnapshotsInfo(host_.ToHostID(), &reply, "REZ", com::ToUtf8(deviceId), false,
                                                    false, 0);
  if (sent != LumivaneFacade::kResponseOk) return NotSent(sent, reply);
  if (!reply.IsOK() || !reply.IsSucceeded()) {
    SetErrorText(ListRefusalDetail(reply));
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  // Failures return above this point, so the collection keeps the list of the last successful
  // call.
  ParseSnapshotList(SnapshotListPart(reply.GetXmlText()), snapshots_);
  *pVal = nullptr;
  RefillSnapshots(*collection_.get(), snapshots_);
  const HRESULT asked = collection_->QueryInterface(ISnapshots::kIid, reinterpret_cast<void**>(pVal));
  return FAILED(asked) ? QueryFailed(asked, "ISnapshots") : S_OK;
}

HRESULT CVTLPlugin::get_Patterns(SAFEARRAY** pVal) {
  ClearObjectError();
  if (!pVal) return NullPointerPassed();
  *pVal = nullptr;
  const LVCommandBuilder command("vtlListPatterns");
  CLVResponse reply(Profile::kAutomation);
  if (const HRESULT hr = SendCommandTo(host_.ToHostID(), command, reply); FAILED(hr)) return hr;
  if (!reply.IsOK() || !reply.IsSucceeded()) {
    SetErrorText(ListRefusalDetail(reply));
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  const xml::XmlElement response = ReplyResponseElement(reply.GetXmlText());
  std::vector<std::string> names;
  // The names arrive as one comma-separated text: "A.vtlp,B.vtlp" becomes an array of "A" and "B".
  // An invalid response leaves the list empty, which the next line answers with success and the
  // null array.
  if (response.IsValid()) SplitString(response.GetChildText("patterns", ""), names, ",");
  if (names.empty()) return S_OK;
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
  if (!array) throw std::bad_alloc();
  for (std::size_t i = 0; i < names.size(); ++i) {
    com::Bstr name(RemoveEvery(names[i], ".vtlp"));
    LONG index = static_cast<LONG>(i);
    // SafeArrayPutElement stores its own copy of the string, so name may free its text at the end
    // of each pass.
    if (FAILED(SafeArrayPutElement(array, &index, name.get()))) {
      // The array still belongs to this method until it is stored in pVal, so it must be destroyed
      // before the exception leaves.
      SafeArrayDestroy(array);
      throw std::bad_alloc();
    }
  }
  *pVal = array;
  return S_OK;
}

}  // namespace lumivanex
