// The replication manager follows its server: the device to manage, its device information
// fetched now or handed over by the background refresh, the list rebuilt from it with the focus
// kept, and the wait for the next background refresh.
#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/device_info_document.h"
#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/dialogs/replication/control_list_record.h"
#include "console/dialogs/replication/partner_refresh.h"
#include "console/dialogs/replication/replication_list_ctrl.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"

// Finds the device to manage by name, stores it in device_ and returns its id. An empty result
// means not connected, no name or no match; device_ then keeps its earlier value.
std::string ReplicationManagerDialog::ResolveDevice() {
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(server_, connection) || deviceName_.empty() ||
      connection.Get() == nullptr || connection->GetState() != Connection::kConnected) {
    return {};
  }
  // The refresh comes before GetDevices so that the search below runs on the list it leaves
  // behind.
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->RefreshTargetsAndDevices(server_);
    controller->RefreshPermissions(server_);
  }
  const SharedPtr<Connection::Devices> devices = connection->GetDevices();
  if (devices.Get() == nullptr) return {};
  for (const SharedPtr<Device>& device : *devices) {
    if (!EqualsIgnoringCase(device->GetDeviceName(), deviceName_)) continue;
    // A device that names a parent is managed through that parent: for "A" with parent "B",
    // device_ and the returned id are those of B. If no device bears the parent's name, the search
    // goes on and may end empty.
    const std::string parent = device->GetParameter("parent");
    if (parent.empty()) {
      device_ = device;
      return device->GetDeviceId();
    }
    for (const SharedPtr<Device>& managed : *devices) {
      if (!EqualsIgnoringCase(managed->GetDeviceName(), parent)) continue;
      device_ = managed;
      return managed->GetDeviceId();
    }
  }
  return {};
}

std::string ReplicationManagerDialog::FetchDeviceInfo() {
  const std::string id = ResolveDevice();
  // The id is passed on even when empty, which makes the background polls idle instead of asking
  // for a former device.
  refresh_->SetDeviceId(id);
  if (id.empty()) return {};
  CLVResponse reply;
  reply.SetResultKey("xml");
  const int sent = LumivaneFacade::GetDeviceInfoInXML(server_, &reply, id, 0);
  // Only kResponseFailed counts as a lost connection; any other result but kResponseOk just yields
  // an empty text.
  if (sent == LumivaneFacade::kResponseFailed) {
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server_, true, 0);
    return {};
  }
  return sent == LumivaneFacade::kResponseOk ? reply.GetXmlText() : std::string();
}

std::string ReplicationManagerDialog::GetDeviceId() const { return refresh_->GetDeviceId(); }

void ReplicationManagerDialog::PauseRefresh(bool paused) { refresh_->SetPaused(paused); }

// Runs the exchange on the calling thread. The null pointer says that no control addresses were
// asked for, unlike a pointer to an empty optional, which comes from a poll that got none.
void ReplicationManagerDialog::RefreshNow() { ShowReply(FetchDeviceInfo(), nullptr); }

void ReplicationManagerDialog::OnRefreshReady(PartnerRefreshReply& reply) {
  if (reply.lost) {
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server_, true, 0);
    return;
  }
  ShowReply(reply.deviceInfo, &reply.controlInterfaces);
  // Set after ShowReply, so a waiter resumes once the reply has been dealt with, also when a
  // broken one left the rows unchanged.
  refresh_->refreshed().Set();
}

void ReplicationManagerDialog::ShowReply(const std::string& reply,
                                         const std::optional<PartnerControlInterfaces>* fetched) {
  const DeviceInfoDocument document = ReadDeviceInfoDocument(reply);
  // A device part that lacks a required element is no picture of the device: the rows of the
  // last whole reply stay.
  if (document.form == DeviceInfoDocument::Form::kBroken) return;
  // The focused target has to be noted before ClearAll empties what it is read from; parsing then
  // fills the model that ShowNodes displays.
  KeepFocusedTarget();
  ClearAll();
  ParseDocument(document, fetched);
  ShowNodes();
}

// Keeps a copy of the target name from column 0, not the record, because the rows are about to be
// rebuilt. Without a focused record the name becomes empty.
void ReplicationManagerDialog::KeepFocusedTarget() {
  const ControlListRecord* focused = FocusedRecord();
  selectedTarget_ = focused != nullptr ? focused->GetText(0) : std::string();
}

ControlListRecord* ReplicationManagerDialog::FocusedRecord() const {
  return list_ != nullptr ? list_->RecordAt(list_->GetFocusedRow()) : nullptr;
}

void ReplicationManagerDialog::ShowNodes() {
  FillPartnerList();
  ShowNodeProperties({});
  UpdateToolBar();
}

// Returns after the next shown refresh or after kRefreshWaitMs, without telling which. A caller
// that needs a refresh later than some action resets the event before that action, as
// RemoveSelectedPartners does; otherwise an earlier signal ends the wait at once.
void ReplicationManagerDialog::WaitForRefresh() {
  os::Event& refreshed = refresh_->refreshed();
  GenericWaitDlg wait(GetLocalizationManager().GetText("IDS_MSG_PLEASE_WAIT"), this);
  // OnRefreshReady sets the event on the UI thread, so waiting for it directly in this method
  // would hold up the very message it waits for.
  wait.AddDelegate([&refreshed] { os::WaitForOne(refreshed, kRefreshWaitMs); }, "");
  wait.DoModal();
}
