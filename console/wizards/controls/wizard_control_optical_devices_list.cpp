#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/controls/server_list_reply.h"
#include "console/wizards/controls/wizard_control_device_lists.h"
#include "control_client/command_builder.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/list_view.h"

HostID CurrentServerOf(IWizardExecutionContext& context) {
  return HostID(context.GetParameterValue("CurrentHostName"), context.GetParameterValue("CurrentHostIP"),
                context.GetParameterValue("CurrentHostPort"));
}

void WizardControlOpticalDevicesList::InitColumns(ui::ListView& list) {
  if (list.GetColumnCount() > 0) return;
  const int width = list.GetClientSize().width;
  const struct {
    const char* key;
    int divisor;
  } columns[] = {{"IDS_COL_DEVICE_DVD_LETTER", 10}, {"IDS_COL_DEVICE_DVD_LABEL", 5}, {"IDS_COL_DEVICE_DVD_SIZETRACK", 5},
                 {"IDS_COL_DEVICE_DVD_TYPE", 7},    {"IDS_COL_DEVICE_DVD_VENDOR", 3}};
  int index = 0;
  for (const auto& column : columns) {
    list.InsertColumn(index++, GetLocalizationManager().GetText(column.key), width / column.divisor);
  }
}

void WizardControlOpticalDevicesList::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  const HostID server = CurrentServerOf(*context);
  if (!server.IsEmpty()) LoadItems(server);
}

void WizardControlOpticalDevicesList::LoadItems(const HostID& server) {
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  list->DeleteAllItems();
  icons_.AttachTo(*list);
  LVCommandBuilder command("GetDVDDevices");
  command.SetModuleId("VDvdEx");
  const ServerListReply reply(server, command);
  ForEachChildNamed(reply.Response(), "Device", false, [list](const xml::XmlElement& device) {
    const int row = list->InsertItem(0, device.GetChildText("DeviceName", "") + ":", WizardListDeviceIcons::kOptical);
    list->SetItemText(row, 1, device.GetChildText("DvdDriveLabel", ""));
    list->SetItemText(row, 2, device.GetChildText("DvdDriveSizeTrack", ""));
    list->SetItemText(row, 3, device.GetChildText("DvdDriveType", ""));
    list->SetItemText(row, 4, device.GetChildText("DvdDriveVendor", ""));
  });
}

void WizardControlOpticalDevicesList::StoreWindowValue() {
  const ui::ListView* list = GetListWindow();
  const int row = list != nullptr && list->IsCreated() ? list->GetSelectionMark() : -1;
  const std::string text = row >= 0 ? list->GetItemText(row, 0) : std::string();
  if (text != Value().GetText()) Value().SetValue(text);
}
