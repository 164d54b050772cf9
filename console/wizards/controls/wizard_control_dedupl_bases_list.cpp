/*
 * Fills a two-column list with the deduplication paths of one server and the devices behind each
 * path. A forward page update reaches FillBases, which takes the server from the wizard's
 * parameters, finds its connection and lets DeduplicationBases group that connection's devices.
 * The rows exist only in the window, so StoreWindowValue later reads the chosen path back from
 * there.
 */
#include "console/wizards/controls/wizard_control_dedupl_bases_list.h"

#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/controls/list_view.h"

std::map<std::string, std::string> DeduplicationBases(const std::vector<SharedPtr<Device>>& devices) {
  std::map<std::string, std::string> bases;
  for (const SharedPtr<Device>& device : devices) {
    if (device.Get() == nullptr || device->GetDeviceInfo().Get() == nullptr) continue;
    if (device->GetDeviceInfo()->GetTypeName() != "lsfs" || device->GetParameter("DeduplicationEnabled") != "yes") {
      continue;
    }
    // The first device of a path creates an empty entry, and later ones append to it: D1 and D2 on
    // one path give "D1; D2; ".
    bases[device->GetParameter("DataPath")].append(device->GetDeviceName()).append("; ");
  }
  return bases;
}

void WizardControlDeduplBasesList::InitColumns(ui::ListView& list) {
  if (list.GetColumnCount() > 0) return;
  const int width = list.GetRect().Width() / 2;
  list.InsertColumn(0, GetLocalizationManager().GetText("IDS_COL_DDPL_LPFILE"), width);
  list.InsertColumn(1, GetLocalizationManager().GetText("IDS_COL_DDPL_DEVICES"), width);
}

void WizardControlDeduplBasesList::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  FillBases(*context);
}

void WizardControlDeduplBasesList::FillBases(IWizardExecutionContext& context) {
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  // Clearing comes before the lookups, so a server without a connection or device list leaves an
  // empty list rather than earlier rows.
  list->DeleteAllItems();
  const HostID server(context.GetParameterValue("CurrentHostName"), context.GetParameterValue("CurrentHostIP"),
                      context.GetParameterValue("CurrentHostPort"));
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (connection.Get() == nullptr) return;
  const SharedPtr<Connection::Devices> devices = connection->GetDevices();
  if (devices.Get() == nullptr) return;
  int row = 0;
  for (const auto& [path, names] : DeduplicationBases({devices->begin(), devices->end()})) {
    const int item = list->InsertItem(row++, path);
    list->SetItemText(item, 1, names);
  }
  if (list->GetItemCount() == 0) return;
  list->SetItemState(0, ui::lvis::kSelected | ui::lvis::kFocused, ui::lvis::kSelected | ui::lvis::kFocused);
  list->SetSelectionMark(0);
  Value().SetValue(list->GetItemText(0, 0));
}

void WizardControlDeduplBasesList::StoreWindowValue() {
  const ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  const int mark = list->GetSelectionMark();
  // A negative mark, meaning no row is marked, falls back to row 0; the next line then stores an
  // empty text if the list has no rows.
  const int row = mark > 0 ? mark : 0;
  Value().SetValue(row < list->GetItemCount() ? list->GetItemText(row, 0) : std::string());
}
