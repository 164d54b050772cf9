#include "console/dialogs/devices/mount_devices_dialog.h"

#include <mutex>

#include "console/controller/window_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/mirrored_device.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr ui::Color kWhite{255, 255, 255};

// Texts are placeholders: the dialog sets them from the console's language.
constexpr const char* kMountDevicesTemplate = R"(<dialogs>
  <dialog id="33775" width="300" height="200" font="MS Shell Dlg" size="8" caption="Mount Device Dialog">
    <control type="static" id="3394" text="Select Device" x="7" y="7" width="286" height="8"/>
    <control type="listview" id="33783" x="7" y="18" width="286" height="154" style="tabstop fullrowselect border multiselect"/>
    <control type="button" id="1" text="OK" x="189" y="179" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="243" y="179" width="50" height="14" style="tabstop"/>
  </dialog>
</dialogs>)";

void RegisterMountDevicesTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kMountDevicesTemplate, &error)) {
      GetLogManager().LogError(0, "The mount dialog's template does not load: %s", error.c_str());
    }
  });
}

bool IsMirroredOrMadeOver(const Device& device) { return IsMirroredDevice(device) || !device.GetParent().empty(); }

}  // namespace

MountDevicesDialog::MountDevicesDialog(const HostID& server, const SharedPtr<Target>& target, ui::Window* parent)
    : ui::ResizeDialog((RegisterMountDevicesTemplate(), kTemplateId), parent), server_(server), target_(target) {}

MountDevicesDialog::~MountDevicesDialog() = default;

ui::ListView* MountDevicesDialog::GetList() const { return GetControl<ui::ListView>(kListId); }

bool MountDevicesDialog::OnInitDialog() {
  ui::ResizeDialog::OnInitDialog();
  GetWindowManager().RegisterWindow(this);
  if (ui::Window* ok = GetDlgItem(ui::id::kOk)) ok->Enable(false);
  LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.GetText("IDS_ADD_EXIST_DEVICE_FOR_TARGET_DIALOG_CAPTION"));
  SetDlgItemText(ui::id::kOk, texts.GetText("IDS_DLG_MODIFY_ACL_RULE_OK"));
  SetDlgItemText(ui::id::kCancel, texts.GetText("IDS_DLG_MODIFY_ACL_RULE_CANCEL"));
  SetDlgItemText(kCaptionId, texts.GetText("IDS_ADD_EXIST_DEVICE_FOR_TARGET_CAPTION"));
  if (ui::ListView* list = GetList()) {
    images_ = std::make_unique<ui::ImageManager>();
    list->SetImageList(images_.get());
    const int half = list->GetClientSize().width / 2;
    list->InsertColumn(0, texts.GetText("IDS_ADD_EXISTING_DEVICE_COLUMN_NAME"), half);
    list->InsertColumn(1, texts.GetText("IDS_ADD_EXISTING_DEVICE_COLUMN_TYPE"), half);
  }
  FillDeviceList();
  return true;
}

void MountDevicesDialog::FillDeviceList() {
  ui::ListView* list = GetList();
  if (list == nullptr) return;
  list->DeleteAllItems();
  if (images_) images_->RemoveAll();
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  if (connection.Get() == nullptr || connection->GetDevices().Get() == nullptr) return;
  for (const SharedPtr<Device>& device : *connection->GetDevices()) {
    if (device.Get() == nullptr || !device->GetTargetName().empty()) continue;
    if (device->GetDeviceType().find("SPTI") != std::string::npos) continue;
    const int image = list->GetItemCount();
    images_->SetIcon(static_cast<uint32_t>(image), device->GetSmallIcon());
    const int row = list->InsertItem(list->GetItemCount(), device->GetDeviceName(), image);
    list->SetItemText(row, 1, device->GetDeviceType());
    if (IsMirroredOrMadeOver(*device)) list->SetRowColors(row, kGreyText, kWhite);
  }
}

bool MountDevicesDialog::IsGreyed(int row) const {
  ui::ListView* list = GetList();
  return list != nullptr && row >= 0 && list->HasRowColors(row);
}

bool MountDevicesDialog::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  if (header.id_from != kListId) return ui::ResizeDialog::OnNotify(header, result);
  auto& notice = reinterpret_cast<ui::NotifyListView&>(header);
  const bool selecting = (notice.changed & ui::kListChangedState) != 0 &&
                         (notice.new_state & ui::lvis::kSelected) != 0 && (notice.old_state & ui::lvis::kSelected) == 0;
  if (header.code == ui::nm::kListItemChanging) {
    if (selecting && IsGreyed(notice.item)) result = 1;
    return true;
  }
  if (header.code == ui::nm::kListItemChanged) {
    if (ui::Window* ok = GetDlgItem(ui::id::kOk)) ok->Enable(GetList()->GetSelectedCount() > 0);
    return true;
  }
  return ui::ResizeDialog::OnNotify(header, result);
}

void MountDevicesDialog::OnOK() {
  selected_.clear();
  ui::ListView* list = GetList();
  const int count = list != nullptr ? list->GetSelectedCount() : 0;
  if (count == 0) return;
  const int luns = target_.Get() != nullptr ? target_->GetDeviceCount() : 0;
  if (luns + count > kMaxTargetLuns) {
    GetNotificationManager().ShowError("", GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_CONTAINS_LIMIT_LUN"),
                                       nullptr);
    return;
  }
  for (int row = list->GetNextSelectedItem(-1); row >= 0; row = list->GetNextSelectedItem(row)) {
    selected_.append(selected_.empty() ? "" : ",").append(list->GetItemText(row, 0));
  }
  EndDialog(ui::id::kOk);
}

void MountDevicesDialog::OnDestroy() {
  GetWindowManager().UnregisterWindow(this);
  if (ui::ListView* list = GetList()) list->SetImageList(nullptr);
  images_.reset();
  ui::ResizeDialog::OnDestroy();
}
