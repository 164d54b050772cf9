// The server object's lookups: the initiators of a target, devices by name or id, the plug-in
// objects and the file browser.
#include "automation/core/errors/reply_detail.h"
#include "automation/core/log/log_enter_leave.h"
#include "automation/core/server/lumivane_server.h"
#include "automation/objects/object_making.h"
#include "automation/model/records/reply_body.h"
#include "automation/objects/devices/device_factory.h"
#include "automation/objects/file_browser/file_browser.h"
#include "automation/objects/initiators/initiator_object.h"
#include "automation/objects/plugins/plugin_object.h"
#include "automation/objects/text_out.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/node_list.h"

namespace lumivanex {
namespace {

// A new plug-in object of class T pointed at `host`, handed out as IPlugin.
template <class T>
HRESULT PluginOf(const LVHostID& host, IPlugin** pVal) {
  com::Ptr<com::Instance<T>> plugin;
  if (const HRESULT hr = MakeObject(&plugin); FAILED(hr)) return hr;
  plugin->SetHostID(host);
  return HandOut(plugin, pVal);
}

}  // namespace

HRESULT CLumivaneServer::get_FileBrowser(IFileBrowser** pVal) {
  LogEnterLeave trace("CLumivaneServer::get_FileBrowser");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  fileBrowser_->SetHostID(hostId_);
  HandOut(fileBrowser_, pVal);
  return S_OK;
}

HRESULT CLumivaneServer::GetInitiators(BSTR TargetId, IInitiators** pVal) {
  LogEnterLeave trace("CLumivaneServer::GetInitiators");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (!pVal) return E_POINTER;
  const std::string target = com::ToUtf8(TargetId);
  if (target.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Target id is empty.");
  initiators_->Clear();
  CLVResponse reply(Profile::kAutomation);
  const int sent = LumivaneFacade::GetTargetStatistic(hostId_.ToHostID(), &reply, target);
  if (sent != LumivaneFacade::kResponseOk) return NotSent(sent, reply);
  if (!reply.IsOK() || !reply.IsSucceeded()) return ReportServerError(LUMIVANE_ERR_ERROR, ListRefusalDetail(reply));
  const xml::XmlElement response = ReplyResponseElement(reply.GetXmlText());
  if (response.IsValid()) {
    const xml::XmlNodeList names = response.GetChildren("InitiatorName");
    for (int i = 0; i < names.GetCount(); ++i) {
      com::Ptr<com::Instance<CInitiator>> initiator;
      if (const HRESULT hr = MakeObject(&initiator); FAILED(hr)) return hr;
      initiator->SetName(names.GetItem(i).GetText());
      initiators_->Add(static_cast<IInitiator*>(initiator.get()));
    }
  }
  return HandOut(initiators_, pVal);
}

HRESULT CLumivaneServer::GetDeviceID(BSTR deviceName, BSTR* DeviceId) {
  LogEnterLeave trace("CLumivaneServer::GetDeviceID");
  ClearObjectError();
  if (!DeviceId) return E_POINTER;
  const std::string name = com::ToUtf8(deviceName);
  if (name.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Device name is empty");
  const auto cached = deviceCache_.find(name);
  if (cached == deviceCache_.end() || !cached->second.Get() || cached->second->GetDeviceId().empty()) {
    return ReportServerError(LUMIVANE_ERR_ERROR, "Device does not exist");
  }
  return TextOut(cached->second->GetDeviceId(), DeviceId);
}

HRESULT CLumivaneServer::GetDeviceByID(BSTR DeviceId, IDevice** pVal) {
  LogEnterLeave trace("CLumivaneServer::GetDeviceByID");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (!pVal) return E_POINTER;
  const std::string id = com::ToUtf8(DeviceId);
  for (const auto& [name, device] : deviceCache_) {
    if (device.Get() && device->GetDeviceId() == id) return MakeDeviceObject(device, pVal);
  }
  return ReportServerError(LUMIVANE_ERR_DEVICE_NOT_FOUND);
}

HRESULT CLumivaneServer::GetPlugin(LUMIVANE_PLUGIN_ID pluginID, IPlugin** pVal) {
  LogEnterLeave trace("CLumivaneServer::GetPlugin");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (pluginID == LUMIVANE_REZ_PLUGIN) return PluginOf<CIBVPlugin>(hostId_, pVal);
  if (pluginID == LUMIVANE_VTL_PLUGIN) return PluginOf<CVTLPlugin>(hostId_, pVal);
  return ReportServerError(LUMIVANE_ERR_PLUGIN_DOES_NOT_SUPPORT);
}

}  // namespace lumivanex
