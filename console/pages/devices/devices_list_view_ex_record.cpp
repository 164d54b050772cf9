#include "console/pages/devices/devices_list_view_ex_record.h"

#include "console/controller/snapin_item.h"
#include "console/model/device.h"
#include "console/tree/snapin_device.h"

DevicesListViewExRecord::DevicesListViewExRecord(int recordId, uint32_t iconId, const SnapinItemFields& fields,
                                                 const SharedPtr<SnapinItem>& item)
    : item_(item), recordId_(recordId) {
  for (const SharedPtr<SnapinItemField>& field : fields) {
    AddItem(item.Get() != nullptr && field.Get() != nullptr ? item->GetFieldValue(field->GetKey()) : std::string());
  }
  if (GetItemCount() > 0) GetItem(0)->icon = iconId;
}

DevicesListViewExRecord::DevicesListViewExRecord(int recordId, uint32_t iconId, const Device& device)
    : recordId_(recordId) {
  AddItem(device.GetDeviceName()).icon = iconId;
  AddItem(device.GetDeviceType());
  AddItem(SnapinDevice::StateCaption(device.GetState()));
  AddItem();
  AddItem(device.GetLun());
}
