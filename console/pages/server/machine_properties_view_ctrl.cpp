#include "console/pages/server/machine_properties_view_ctrl.h"

#include <algorithm>

#include "console/backup/model/virtual_host_info.h"
#include "console/controller/snapin_item.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

namespace {
constexpr double kBytesPerGB = 1024.0 * 1024.0 * 1024.0;
std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }
}  // namespace

// A value drawn as the text it is: the properties pane would read "$" as a connection list and
// "&" as "and", and a machine's path or name may hold either.
class MachinePropertiesViewCtrl::PlainValue final : public IConsolePageControlEmbeded {
 public:
  explicit PlainValue(const ConsolePropertiesPane& pane) : pane_(pane) {}
  void Render() override {}
  void WriteMarkup(std::string& markup) const override {
    const int width = std::max(0, pane_.GetClientSize().width - 10 - pane_.GetLabelColumnWidth() - 50);
    markup.append(FormatText("<TextBlock HorizontalAlignment='Left' MinWidth='200' Width='%i' TextWrapping='Wrap' "
                             "Foreground='#%06X'>",
                             width, ConsolePropertiesPane::kValueColour));
    markup.append(ui::markup::EscapeText(value_)).append("</TextBlock>");
  }
  void SetValue(const std::string& value) override { value_ = value; }
  std::string GetTypeName() const override { return "PlainValue"; }

 private:
  const ConsolePropertiesPane& pane_;
  std::string value_;
};

MachinePropertiesViewCtrl::MachinePropertiesViewCtrl() = default;

MachinePropertiesViewCtrl::~MachinePropertiesViewCtrl() { Destroy(); }

bool MachinePropertiesViewCtrl::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kId, "MachinePropertiesViewCtrl", "", ui::Rect::FromSize(0, 0, 100, 100),
                          ui::style::kVisible)) {
    return false;
  }
  pane_.Create(this, kPaneId, ui::Rect{5, 5, 100, 100});
  pane_.SetScrollable(true);
  pane_.SetShowBorder(true);
  pane_.SetLabelColumnWidth(kLabelColumnWidth);
  return true;
}

std::string MachinePropertiesViewCtrl::SizeText(uint64_t bytes) {
  return FormatText("%4.1f", static_cast<double>(bytes) / kBytesPerGB);
}

void MachinePropertiesViewCtrl::AddRow(int id, const char* captionKey, const std::string& value) {
  auto shown = std::make_shared<PlainValue>(pane_);
  pane_.AddPropertyEx(id, Text(captionKey), value, false, shown, false, 0);
}

void MachinePropertiesViewCtrl::ShowMachine(const SharedPtr<SnapinItem>& item) {
  item_ = item;
  pane_.BeginUpdate();
  pane_.RemoveAllProperties();
  const SharedPtr<VirtualHostInfo> machine = item.Get() != nullptr ? item->GetVirtualHost() : SharedPtr<VirtualHostInfo>();
  if (machine.Get() != nullptr) {
    const bool online = machine->GetState() == VirtualHostInfo::kStateOnline;
    const std::string receiving = Text("IDS_FIELD_STATUS_RECEIVING");
    AddRow(kNameRow, "IDS_CONSOLE_PAGE_ARCHIVE_MACHINE_NAME", machine->GetName());
    if (machine->GetHostType() == VirtualHostInfo::kHostHyperV) {
      AddRow(kPathRow, "IDS_CONSOLE_PAGE_ARCHIVE_MACHINE_PATH", machine->GetPath());
    }
    AddRow(kGuidRow, "IDS_CONSOLE_PAGE_ARCHIVE_MACHINE_GUID", machine->GetMachineID());
    AddRow(kTypeRow, "IDS_CONSOLE_PAGE_ARCHIVE_MACHINE_TYPE", machine->GetHypervisorName());
    AddRow(kStateRow, "IDS_CONSOLE_PAGE_ARCHIVE_MACHINE_STATUS", machine->GetStateText());
    AddRow(kSizeRow, "IDS_CONSOLE_PAGE_ARCHIVE_MACHINE_FULL_SIZE", SizeText(machine->GetFullSize()));
    if (online) {
      const std::string address = machine->GetIPAddress();
      const std::string os = machine->GetOS();
      AddRow(kAddressRow, "IDS_CONSOLE_PAGE_ARCHIVE_MACHINE_IP", address.empty() ? receiving : address);
      AddRow(kOsRow, "IDS_CONSOLE_PAGE_ARCHIVE_MACHINE_OS", os.empty() ? receiving : os);
      AddRow(kMemoryRow, "IDS_CONSOLE_PAGE_ARCHIVE_MACHINE_MEMORY", FormatText("%u", machine->GetMemory()));
    }
  }
  pane_.EndUpdate();
}

void MachinePropertiesViewCtrl::Localize() {
  pane_.Localize();
  ShowMachine(item_);
}

intptr_t MachinePropertiesViewCtrl::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const intptr_t result = ui::Window::WindowProc(message, wparam, lparam);
  // The focus goes on to the rows.
  if (message == ui::msg::kSetFocus && pane_.IsCreated()) pane_.SetFocus();
  return result;
}

void MachinePropertiesViewCtrl::OnSize(int width, int height) {
  ui::Window::OnSize(width, height);
  if (pane_.IsCreated()) pane_.Resize(std::max(0, width - 10), std::max(0, height - 10));
}
