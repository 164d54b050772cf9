/*
 * Asks a server for the sizes of a deduplicated device and draws them as a pie with a legend in a
 * modal dialog. DoModal reads first and runs the base dialog only on success, so OnInitDialog
 * finds the values already in place. OnInitDialog builds the pie inside the rectangle of the
 * template's area control, and OnDestroy gives up the pie together with the window's registration.
 */
#include "console/dialogs/snapshots/device_statistics_dialog.h"

#include <algorithm>
#include <mutex>

#include "console/controller/window_manager.h"
#include "console/pages/storage/pie/lumivane_pie_diagram.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/window/messages.h"

namespace {

// The ratio fields beside the three labels are plain texts without ids of their own (-1):
// nothing fills them.
constexpr const char* kTemplate = R"(<dialogs>
  <dialog id="33396" width="320" height="220" font="MS Shell Dlg" size="8" caption="">
    <control type="groupbox" id="33642" x="7" y="7" width="306" height="64"/>
    <control type="static" id="33643" x="15" y="22" width="180" height="8"/>
    <control type="static" id="-1" x="200" y="22" width="100" height="8"/>
    <control type="static" id="33644" x="15" y="36" width="180" height="8"/>
    <control type="static" id="-1" x="200" y="36" width="100" height="8"/>
    <control type="static" id="33645" x="15" y="50" width="180" height="8"/>
    <control type="static" id="-1" x="200" y="50" width="100" height="8"/>
    <control type="static" id="3365" x="7" y="78" width="306" height="116"/>
    <control type="button" id="1" text="Close" x="263" y="200" width="50" height="14" style="tabstop default"/>
  </dialog>
</dialogs>)";

// Called in the constructor's initialiser list, so the template is registered before the base
// receives its id. The XML is loaded once per process, however many dialogs are made; a failed
// load is logged and the id returned all the same.
int RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplate, &error)) {
      GetLogManager().LogError(0, "DeviceStatisticsDialog>>%s", error.c_str());
    }
  });
  return DeviceStatisticsDialog::kTemplateId;
}

// The face colour of dialogs, the pie's ground.
constexpr ui::Color kDialogFace{240, 240, 240};
// Slice i takes colour i modulo 8: the ninth is never used.
constexpr ui::Argb kSliceColours[] = {0xFFD6022D, 0xFF72A0CF, 0xFF59AD37, 0xFF2C6AAB, 0xFFA52A2A,
                                      0xFF808000, 0xFFDC143C, 0xFF006400, 0xFFFF8C00};

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

DeviceStatisticsDialog::DeviceStatisticsDialog(const HostID& server, std::string deviceId, std::string deviceName,
                                               ui::Window* parent)
    : ui::Dialog(RegisterTemplate(), parent),
      server_(server),
      deviceId_(std::move(deviceId)),
      deviceName_(std::move(deviceName)) {}

// Destroyed here, while this class's part still exists, so that an OnDestroy this causes reaches
// the override; from the base's destructor the call could no longer get there.
DeviceStatisticsDialog::~DeviceStatisticsDialog() { Destroy(); }

bool DeviceStatisticsDialog::ReadStatistics() {
  CLVResponse reply;
  reply.SetResultKey("Query");
  if (LumivaneFacade::GetDDDeviceStatistic(server_, &reply, deviceId_, 0) != 0) return false;
  if (!reply.IsOK() || !reply.IsSucceeded()) {
    GetNotificationManager().ShowErrorEx("", Text("IDS_ERR_GET_DD_DEVICE_STATISTIC_FAILED"), reply.GetResultValue(),
                                         false, nullptr);
    return false;
  }
  // The three sizes are turned into numbers before Unload, so nothing in values_ depends on the
  // loaded XML.
  reply.LoadXml();
  values_.mapSize = StrToUInt64(reply.GetParamValue("MapSize"));
  values_.dataSize = StrToUInt64(reply.GetParamValue("DataSize"));
  values_.metadataSize = StrToUInt64(reply.GetParamValue("MetadataSize"));
  reply.Unload();
  return true;
}

int DeviceStatisticsDialog::DoModal() {
  if (!ReadStatistics()) return -1;
  return ui::Dialog::DoModal();
}

bool DeviceStatisticsDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // Paired with UnregisterWindow in OnDestroy, and done before the pie is tried, so the early
  // return below leaves a registered window too.
  GetWindowManager().RegisterWindow(this);
  SetText(Text("IDS_DEVICE_STATISTICS_CAPTION"));
  SetDlgItemText(kFrame, Text("IDS_DEVICE_STATISTICS_STATIC"));
  SetDlgItemText(kDeduplicationLabel, Text("IDS_STATIC_DE_DUPLICATION_RATIO"));
  SetDlgItemText(kCompressionLabel, Text("IDS_STATIC_COMPRESSION_RATIO"));
  SetDlgItemText(kCombinedLabel, Text("IDS_STATIC_DE_DUPLICATION_AND_COMPRESSION_RATIO"));
  const ui::Window* area = GetDlgItem(kPieArea);
  pie_ = std::make_unique<LumivanePieDiagram>();
  // Without the area control or the diagram the dialog still opens with its labels; GetPie then
  // returns null.
  if (area == nullptr || !pie_->CreateDiagram(nullptr, area->GetRect(), this, 0, kPieId)) {
    pie_.reset();
    return true;
  }
  pie_->SetBackgroundColor(kDialogFace);
  pie_->SetTiltAngle(kTilt);
  // The pie on the left as high as the area allows, the legend with the values beside it.
  const int width = area->GetRect().right - area->GetRect().left;
  const int height = area->GetRect().bottom - area->GetRect().top;
  // An area 400 wide and 180 high gives min(180, 200) - 16 = 164: the pie spans 8 to 172 and the
  // legend starts at 188. At a width of 300 the half width decides instead: 150 - 16 = 134.
  const int side = std::min(height, width / 2) - 16;
  pie_->SetPieRect(ui::Rect::FromSize(8, 8, side, side));
  pie_->SetLegendRect(ui::Rect{side + 24, 8, width - 8, height - 8});
  const struct {
    const char* name;
    uint64_t value;
  } slices[] = {{"DataSize", values_.dataSize}, {"MetadataSize", values_.metadataSize}, {"MapSize", values_.mapSize}};
  // The colour follows the place in the list and not the size: DataSize takes colour 0,
  // MetadataSize 1 and MapSize 2.
  int index = 0;
  for (const auto& [name, value] : slices) {
    // A size of 0 is no slice: the pie shows only what the device holds.
    pie_->AddSegment(name, std::string(name) + ": " + std::to_string(value), static_cast<double>(value),
                     kSliceColours[index % 8], "");
    ++index;
  }
  return true;
}

void DeviceStatisticsDialog::OnDestroy() {
  GetWindowManager().UnregisterWindow(this);
  // The pie was created with this window as its parent, so it is released before the base finishes
  // the destruction.
  pie_.reset();
  ui::Dialog::OnDestroy();
}
