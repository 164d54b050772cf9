/*
 * Presents one target of a server and changes it by commands. The record is the source, and the
 * device and permission collections are views rebuilt from it. A member that changes the target
 * sends its command, lets Judge turn the outcome into a result and then calls Refresh, which reads
 * the target, permission and device lists in that order. The collections are emptied and refilled
 * in place, so a reference that a script already holds shows the new content.
 */
#include "automation/objects/targets/target_object.h"

#include "automation/model/records/reply_body.h"
#include "automation/objects/devices/device_factory.h"
#include "automation/objects/permissions/permission_object.h"
#include "automation/objects/object_making.h"
#include "automation/objects/text_out.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/line_guard.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/node_list.h"

namespace lumivanex {

// Both collections must exist before SetTarget or Refresh runs, since those use them without a
// check.
HRESULT CTarget::FinalConstruct() {
  HRESULT hr = S_OK;
  if (FAILED(hr = MakeObject(&devices_))) return CreationFailed(hr, "CDevices");
  if (FAILED(hr = MakeObject(&permissions_))) return CreationFailed(hr, "CPermissions");
  return S_OK;
}

void CTarget::FinalRelease() {
  devices_.Reset();
  permissions_.Reset();
}

void CTarget::SetTarget(const SharedPtr<Target>& record) {
  if (!record.Get()) return;
  record_ = record;
  RebuildDeviceObjects();
  RebuildPermissionObjects();
}

// Holds the checks shared by the simple getters. The record is dereferenced only after Missing has
// been ruled out, so the readers passed in need no check of their own.
template <class Out, class Reader>
HRESULT CTarget::Read(Out* pVal, Reader read) {
  if (!pVal) return E_POINTER;
  if (Missing()) return MissingTarget();
  return read(*record_, pVal);
}

HRESULT CTarget::get_Name(BSTR* pVal) {
  return Read(pVal, [](const Target& t, BSTR* out) { return TextOut(t.GetName(), out); });
}

HRESULT CTarget::get_Id(BSTR* pVal) {
  return Read(pVal, [](const Target& t, BSTR* out) { return TextOut(t.GetTargetId(), out); });
}

HRESULT CTarget::get_Alias(BSTR* pVal) {
  return Read(pVal, [](const Target& t, BSTR* out) { return TextOut(t.GetAlias(), out); });
}

HRESULT CTarget::get_Type(BSTR* pVal) {
  return Read(pVal, [](const Target& t, BSTR* out) { return TextOut(t.GetType(), out); });
}

HRESULT CTarget::get_IsClustered(VARIANT_BOOL* pVal) {
  return Read(pVal, [](const Target& t, VARIANT_BOOL* out) {
    *out = t.IsClustered() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CTarget::GetPropertyValue(BSTR propertyName, BSTR* pVal) {
  const std::string name = com::ToUtf8(propertyName);
  // Any other property name succeeds with an empty text, so a script cannot tell an unknown name
  // from an empty identifier.
  return Read(pVal, [&](const Target& t, BSTR* out) { return TextOut(name == "PE_Eui64Id" ? t.GetEui64Id() : "", out); });
}

HRESULT CTarget::get_Devices(IDevices** pVal) {
  if (!pVal) return NullPointerPassed();
  if (Missing()) return MissingTarget();
  *pVal = nullptr;
  devices_->QueryInterface(IDevices::kIid, reinterpret_cast<void**>(pVal));
  return S_OK;
}

HRESULT CTarget::get_Permissions(IPermissions** pVal) {
  ClearObjectError();
  if (Missing()) return MissingTarget();
  if (!pVal) return NullPointerPassed();
  *pVal = nullptr;
  const HRESULT hr = permissions_->QueryInterface(IPermissions::kIid, reinterpret_cast<void**>(pVal));
  return FAILED(hr) ? QueryFailed(hr, "IPermissions") : S_OK;
}

// Turns one exchange into a result: first whether an answer came at all, then what the server said
// in it. Clearing the error first keeps the details of an earlier failure from outliving a
// success.
HRESULT CTarget::Judge(int sent, const CLVResponse& reply) {
  ClearObjectError();
  if (sent != LumivaneFacade::kResponseOk) return NotSent(sent, reply);
  if (!reply.IsOK() || !reply.IsSucceeded()) return ServerRefused(reply);
  return S_OK;
}

HRESULT CTarget::ChangeDevice(const char* command, BSTR deviceName) {
  if (Missing()) return MissingTarget();
  const std::string device = com::ToUtf8(deviceName);
  if (device.empty()) {
    SetErrorText("Device name is empty");
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  // Refused unsent, as every member refuses a text its command line cannot carry (a NUL would
  // not even reach the command).
  if (const auto refusal = LineValueRefusal("Device", device, LineValuePlace::kQuoted)) {
    SetErrorText(std::string("the command '") + command + "' is not sent: " + *refusal);
    return ReportObjectError(LUMIVANE_ERR_BAD_PARAMETERS);
  }
  LVCommandBuilder builder(command);
  builder.AddParam("TargetID", record_->GetTargetId());
  builder.AddParam("Device", device);
  CLVResponse reply(Profile::kAutomation);
  if (const HRESULT hr = SendCommandTo(record_->GetHostID().ToHostID(), builder, reply); FAILED(hr)) return hr;
  // SendCommandTo has already reported a failed send, so Judge is given kResponseOk and looks only
  // at the reply.
  if (const HRESULT hr = Judge(LumivaneFacade::kResponseOk, reply); FAILED(hr)) return hr;
  // The server has accepted the change by now; a failure from here means that reading the lists
  // again failed, not the change itself.
  return Refresh();
}

HRESULT CTarget::AttachDevice(BSTR deviceName) { return ChangeDevice("addDeviceToTarget", deviceName); }

HRESULT CTarget::DetachDevice(BSTR deviceName) { return ChangeDevice("removeDeviceFromTarget", deviceName); }

HRESULT CTarget::DisconnectInitiator(BSTR initiatorName) {
  if (Missing()) return MissingTarget();
  const std::string initiator = com::ToUtf8(initiatorName);
  if (initiator.empty()) {
    SetErrorText("Initiator name is empty");
    return ReportObjectError(LUMIVANE_ERR_ERROR);
  }
  CLVResponse reply(Profile::kAutomation);
  // Unlike SendCommandTo, the facade returns a send status, which Judge has to examine along with
  // the reply.
  const int sent = LumivaneFacade::DisconnectInitiator(record_->GetHostID().ToHostID(), &reply,
                                                       record_->GetTargetId(), initiator);
  if (const HRESULT hr = Judge(sent, reply); FAILED(hr)) return hr;
  return Refresh();
}

HRESULT CTarget::Refresh() {
  // Emptied before anything is sent, so a failure before the target is found leaves both
  // collections empty rather than outdated.
  devices_->Clear();
  permissions_->Clear();
  if (Missing()) return MissingTarget();
  // A copy, because SetTarget replaces the record it comes from while the two later requests still
  // need the host.
  const LVHostID host = record_->GetHostID();
  CLVResponse reply(Profile::kAutomation);
  if (const HRESULT hr = Judge(LumivaneFacade::GetListTargets(host.ToHostID(), &reply, 0), reply); FAILED(hr)) {
    return hr;
  }
  SharedPtr<Target> found;
  const xml::XmlElement response = ReplyResponseElement(reply.GetXmlText());
  if (response.IsValid()) {
    const xml::XmlNodeList elements = response.GetChildren("Target");
    // The search ends at the first target with this name; elements that yield no target are passed
    // over.
    for (int i = 0; i < elements.GetCount() && !found.Get(); ++i) {
      SharedPtr<Target> listed = CreateTargetFromXml(elements.GetItem(i), host);
      if (listed.Get() && listed->IsNameEqual(record_->GetName())) found = listed;
    }
  }
  if (!found.Get()) {
    // Reached only when the server answered and did not list the target. A failed request returns
    // earlier and leaves exists_ as it was.
    exists_ = false;
    return MissingTarget();
  }
  // Must come before the two loads below, which fill record_ and match entries against its name.
  SetTarget(found);
  if (const HRESULT hr = Judge(LumivaneFacade::GetListPermissions(host.ToHostID(), &reply, 0), reply); FAILED(hr)) {
    return hr;
  }
  LoadPermissions(reply.GetXmlText());
  RebuildPermissionObjects();
  reply.Reset();
  if (const HRESULT hr = Judge(LumivaneFacade::GetListDevice(host.ToHostID(), &reply, 0), reply); FAILED(hr)) {
    return hr;
  }
  LoadDevices(reply.GetXmlText());
  RebuildDeviceObjects();
  return S_OK;
}

void CTarget::LoadPermissions(const std::string& body) {
  // Cleared before the body is checked, so a reply without a valid response leaves the target with
  // no permissions.
  record_->ClearPermissions();
  const xml::XmlElement response = ReplyResponseElement(body);
  if (!response.IsValid()) return;
  const xml::XmlNodeList elements = response.GetChildren("Permission");
  for (int i = 0; i < elements.GetCount(); ++i) {
    SharedPtr<Permission> permission = ParsePermission(elements.GetItem(i));
    // Global permissions are left out even if their target name would match.
    if (!permission.Get() || !permission->IsValid() || permission->IsGlobal()) continue;
    if (record_->IsNameEqual(permission->GetTarget())) record_->AddPermission(permission);
  }
}

void CTarget::LoadDevices(const std::string& body) {
  record_->ClearDevices();
  const xml::XmlElement response = ReplyResponseElement(body);
  if (!response.IsValid()) return;
  const xml::XmlNodeList elements = response.GetChildren("Device");
  for (int i = 0; i < elements.GetCount(); ++i) {
    SharedPtr<Device> device = CreateDeviceFromXml(elements.GetItem(i), record_->GetHostID());
    // The list is requested for the whole server, so devices of other targets are dropped here.
    if (!device.Get() || device->GetTargetName() != record_->GetName()) continue;
    record_->AddDevice(device);
    // The LUN data comes from the target's record, so the newly listed target has to be in place
    // before its devices are loaded.
    device->SetLunFromTarget(record_->GetTargetLuns(), record_->GetTargetDevices());
    device->SetLunId(record_->GetLunByEui64Id(device->GetEui64Id()));
  }
}

void CTarget::RebuildDeviceObjects() {
  devices_->Clear();
  if (!record_.Get() || !record_->GetDevices().Get()) return;
  for (const SharedPtr<Device>& device : *record_->GetDevices()) {
    if (!device.Get()) continue;
    com::Ptr<IDevice> object;
    // A device whose object cannot be made is left out without an error, so a script may see fewer
    // devices than the record holds.
    if (SUCCEEDED(MakeDeviceObject(device, object.Out()))) devices_->Add(object.get());
  }
}

void CTarget::RebuildPermissionObjects() {
  permissions_->Clear();
  // Besides a missing record, the permission list itself may be null; the collection then stays
  // empty.
  if (!record_.Get() || !record_->GetPermissions().Get()) return;
  for (const SharedPtr<Permission>& permission : *record_->GetPermissions()) {
    if (!permission.Get()) continue;
    com::Ptr<com::Instance<CPermission>> object;
    if (FAILED(MakeObject(&object))) continue;
    object->SetPermission(permission);
    permissions_->Add(static_cast<IPermission*>(object.get()));
  }
}

}  // namespace lumivanex
