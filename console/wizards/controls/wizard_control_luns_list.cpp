#include "console/wizards/controls/wizard_control_luns_list.h"

#include "console/model/reply_records.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/window/color.h"

namespace {

constexpr ui::Color kMountedText{128, 128, 128};
constexpr ui::Color kMountedBackground{255, 255, 255};
constexpr const char* kColumnKeys[] = {"IDS_COL_LUN", "IDS_COL_LU_SIZE", "IDS_COL_LU_MOUNTED", "IDS_COL_LU_DEVNAME"};

// The units a container listing holds: the container's when the answer has one, else those
// directly in the answer.
std::vector<SharedPtr<LUnitDescr>> UnitsOf(const xml::XmlElement& response) {
  const xml::XmlElement container = FirstChildNamed(response, "LumiPackContainer", false);
  std::vector<SharedPtr<LUnitDescr>> units;
  ForEachChildNamed(container.IsValid() ? container : response, "LUnit", false,
                    [&units](const xml::XmlElement& unit) { units.push_back(ParseLUnit(unit)); });
  return units;
}

}  // namespace

bool WizardControlLunsList::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  containerPath_ = element.GetAttribute("containerPath", "");
  sizeParameter_ = element.GetAttribute("paramLunSize", "");
  return WizardControlList::Load(element);
}

void WizardControlLunsList::InitColumns(ui::ListView& list) {
  if (list.GetColumnCount() > 0) return;
  const int width = list.GetRect().Width() / 4 - 5;
  for (int i = 0; i < 4; ++i) {
    list.InsertColumn(i, GetLocalizationManager().GetText(kColumnKeys[i]), width);
  }
}

void WizardControlLunsList::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  const HostID server(context->GetParameterValue("CurrentHostName"), context->GetParameterValue("CurrentHostIP"),
                      context->GetParameterValue("CurrentHostPort"));
  FetchLuns(server, Expression(containerPath_).Evaluate(context));
}

int WizardControlLunsList::FetchLuns(const HostID& server, const std::string& containerPath) {
  const std::string asked = server.GetValueText() + "\n" + containerPath;
  // A failed request keeps the rows of the container it asked about, never another's: a unit
  // chosen from them would be taken for one of the container named now.
  const auto keepOwnRows = [&] {
    if (asked != listedContainer_) ShowRows({});
  };
  CLVResponse reply;
  if (LumivaneFacade::GetLumiPackContainer(server, &reply, containerPath) != 0) {
    keepOwnRows();
    return -1;
  }
  if (!reply.IsOK()) {
    GetLogManager().LogError(0, "Request is not completed");
    keepOwnRows();
    return 0;
  }
  xml::XmlDocument document;
  document.Create();
  const bool parsed = document.LoadXml(reply.GetXmlText());
  const xml::XmlElement root = parsed ? document.GetRoot() : xml::XmlElement();
  if (!root.IsValid() || root.GetName() != "response") {
    GetLogManager().LogError(0, "Can't parse service response");
    keepOwnRows();
    return -1;
  }
  ShowRows(UnitsOf(root));
  listedContainer_ = asked;
  return 0;
}

void WizardControlLunsList::ShowRows(const std::vector<SharedPtr<LUnitDescr>>& units) {
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  list->DeleteAllItems();
  for (std::size_t row = 0; row < units.size(); ++row) {
    const LUnitDescr& unit = *units[row];
    const int item = list->InsertItem(static_cast<int>(row), unit.lun);
    list->SetItemText(item, 1, unit.lunSize);
    list->SetItemText(item, 2, unit.mounted);
    list->SetItemText(item, 3, unit.deviceName);
    if (unit.IsMounted()) list->SetRowColors(item, kMountedText, kMountedBackground);
  }
}

void WizardControlLunsList::StoreWindowValue() {
  WizardExecutionContext* context = GetExecutionContext();
  const ui::ListView* list = GetListWindow();
  const int row = list != nullptr && list->IsCreated() ? list->GetNextSelectedItem(-1) : -1;
  Value().SetValue(row >= 0 ? list->GetItemText(row, 0) : std::string());
  if (context != nullptr && !sizeParameter_.empty()) {
    context->SetParameterValue(sizeParameter_, row >= 0 ? list->GetItemText(row, 1) : std::string());
  }
}
