/*
 * Fetches library templates, tapes and slots from the server and offers them for choice, the first
 * in a combo box and the other two in list views. In the two list views, Load reads the filter
 * words, OnPageUpdate or Notify passes the current "deviceID" to LoadItems, and LoadItems empties
 * the list, sends the command and marks a row. StoreWindowValue then turns the marked row into the
 * control's value. The selection mark therefore links filling and storing, and both go through the
 * helpers below. The template box is filled from EvaluateValue instead.
 */
#include "console/wizards/controls/wizard_control_tape_lists.h"

#include <vector>

#include "console/plugins/expressions/description_reading.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/server_list_reply.h"
#include "console/wizards/controls/wizard_control_device_lists.h"
#include "control_client/command_builder.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_lists.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_view.h"

namespace {

constexpr char kEmptySlot[] = "<empty>";
constexpr size_t kTemplatePrefixLength = 5;

std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  SplitString(text, parts, ",");
  return parts;
}

// Sets the selection mark as well as the selected state, because MarkedRowText finds the chosen
// row by the mark alone.
void SelectRow(ui::ListView& list, int row) {
  list.SetItemState(row, ui::lvis::kSelected | ui::lvis::kFocused, ui::lvis::kSelected | ui::lvis::kFocused);
  list.SetSelectionMark(row);
}

// Gives an empty text when there is no created window, no marked row, or a mark beyond the last
// row.
std::string MarkedRowText(const ui::ListView* list, int column) {
  const int row = list != nullptr && list->IsCreated() ? list->GetSelectionMark() : -1;
  return row >= 0 && row < list->GetItemCount() ? list->GetItemText(row, column) : std::string();
}

}  // namespace

// --- templates

std::string WizardControlVTLTemplatesList::TemplateDisplayText(const std::string& name) {
  // A name of five characters or fewer shows as an empty text. For example, "tmpl_Two_Drives"
  // loses "tmpl_" and shows as "Two Drives".
  std::string shown = name.size() > kTemplatePrefixLength ? name.substr(kTemplatePrefixLength) : std::string();
  for (char& c : shown) {
    if (c == '_') c = ' ';
  }
  return shown;
}

void WizardControlVTLTemplatesList::EvaluateValue(IWizardExecutionContext* context) {
  WizardControlComboBox::EvaluateValue(context);
  // The server is asked only while the shared items are empty. A failed or empty reply leaves them
  // empty, so the next evaluation asks again.
  if (context == nullptr || !SharedItems().empty()) return;
  const ServerListReply reply(CurrentServerOf(*context), LVCommandBuilder("vtlListPatterns"));
  if (!reply.IsValid()) return;
  for (const std::string& name : SplitAtCommas(reply.Response().GetChildText("patterns", ""))) {
    SharedPtr<ListItemDescriptor> item(new ListItemDescriptor());
    // The value keeps the full name the server knows; just the shown texts are shortened.
    item->value = name;
    item->source = TemplateDisplayText(name);
    item->text = item->source;
    SharedItems().push_back(item);
  }
  // The window may already exist when the names arrive, so its rows are rebuilt from the new
  // items.
  if (auto* box = static_cast<ui::ComboBox*>(GetControlWindow()); box != nullptr && box->IsCreated()) {
    box->ResetContent();
    FillList(box);
  }
}

// --- tapes

bool WizardControlVTLDeviceTapesList::Load(const xml::XmlElement& element) {
  if (!WizardControlList::Load(element)) return false;
  tapesPath_ = element.GetAttribute("tapesPath", "");
  const std::string filter = element.GetAttribute("filter", "free;busy");
  // The words are looked for anywhere in the attribute, so their order and separator do not
  // matter. With neither word present both flags are false and LoadItems leaves the list empty.
  showFree_ = filter.find("free") != std::string::npos;
  showBusy_ = filter.find("busy") != std::string::npos;
  return true;
}

void WizardControlVTLDeviceTapesList::InitColumns(ui::ListView& list) {
  if (list.GetColumnCount() > 0) return;
  list.InsertColumn(0, GetLocalizationManager().GetText("IDS_COL_BARCODE"), list.GetClientSize().width);
}

void WizardControlVTLDeviceTapesList::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  const HostID server = CurrentServerOf(*context);
  if (server.IsEmpty()) return;
  // The rows must be there before the bound value is loaded, and the store comes last so that the
  // value ends as the barcode of the marked row.
  LoadItems(server, context->GetParameterValue("deviceID"), context->GetParameterValue(tapesPath_));
  LoadFromContext();
  StoreWindowValue();
}

void WizardControlVTLDeviceTapesList::Notify(const std::string&, const std::string&) {
  if (WizardExecutionContext* context = GetExecutionContext()) {
    LoadItems(context->GetHostID(), context->GetParameterValue("deviceID"), context->GetParameterValue(tapesPath_));
  }
}

void WizardControlVTLDeviceTapesList::LoadItems(const HostID& server, const std::string& deviceId,
                                                const std::string& tapesFolder) {
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  // The old rows go before the command is sent, so after a failed reply the list stays empty
  // rather than showing another library's tapes.
  list->DeleteAllItems();
  icons_.AttachTo(*list);
  LVCommandBuilder command("vtlListTapes");
  command.AddParam("deviceID", deviceId);
  command.AddParam("tapepath", tapesFolder);
  const ServerListReply reply(server, command);
  if (!reply.IsValid() || (!showFree_ && !showBusy_)) return;
  const std::string inUse = reply.Response().GetChildText("tapesinuse", "");
  // A tape is in use when its whole name stands between commas of the list in use.
  const std::string excluded = showFree_ && !showBusy_ ? "," + inUse + "," : std::string();
  // With "alltapes" as "A1,A12" and "tapesinuse" as "A12", the free filter lists A1, the busy
  // filter A12, and both together list A1 and A12. The added commas keep A1 from matching inside
  // A12. When nothing is to be excluded the text is empty and no name matches it.
  const std::vector<std::string> names =
      SplitAtCommas(showFree_ ? reply.Response().GetChildText("alltapes", "") : inUse);
  for (const std::string& name : names) {
    if (excluded.find("," + name + ",") != std::string::npos) continue;
    list->InsertItem(list->GetItemCount(), name);
  }
  if (list->GetItemCount() > 0) SelectRow(*list, 0);
}

void WizardControlVTLDeviceTapesList::StoreWindowValue() { Value().SetValue(MarkedRowText(GetListWindow(), 0)); }

// --- slots

bool WizardControlVTLDeviceSlotsList::Load(const xml::XmlElement& element) {
  if (!WizardControlList::Load(element)) return false;
  const std::string filter = element.GetAttribute("filter", "empty;busy;drive;impexp;drive;transport;storage");
  const auto has = [&filter](const char* word) { return filter.find(word) != std::string::npos; };
  shown_.empty = has("empty");
  shown_.busy = has("busy");
  shown_.drive = has("drive");
  shown_.transport = has("transport");
  shown_.importExport = has("impexp");
  shown_.storage = has("storage");
  return true;
}

void WizardControlVTLDeviceSlotsList::InitColumns(ui::ListView& list) {
  if (list.GetColumnCount() > 0) return;
  const int width = list.GetClientSize().width;
  LocalizationManager& texts = GetLocalizationManager();
  // Columns 0, 1 and 2 are the kind, name and tape cells that LoadItems writes; column 1 is also
  // what StoreWindowValue reads back.
  list.InsertColumn(1, texts.GetText("IDS_COL_SLOTNAME"), width / 4);
  list.InsertColumn(0, texts.GetText("IDS_COL_SLOTTYPE"), width / 4);
  list.InsertColumn(2, texts.GetText("IDS_COL_BARCODE"), width / 2);
}

void WizardControlVTLDeviceSlotsList::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  const HostID server = CurrentServerOf(*context);
  if (server.IsEmpty()) return;
  LoadItems(server, context->GetParameterValue("deviceID"));
  LoadFromContext();
  StoreWindowValue();
}

void WizardControlVTLDeviceSlotsList::Notify(const std::string&, const std::string&) {
  if (WizardExecutionContext* context = GetExecutionContext()) {
    LoadItems(context->GetHostID(), context->GetParameterValue("deviceID"));
  }
}

void WizardControlVTLDeviceSlotsList::LoadItems(const HostID& server, const std::string& deviceId) {
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  // The chosen slot must be read before the rows are deleted. Its name is kept, not its row
  // number, since the row can move between two replies.
  const std::string chosen = MarkedRowText(list, 1);
  list->DeleteAllItems();
  icons_.AttachTo(*list);
  LVCommandBuilder command("vtlListSlots");
  command.AddParam("deviceID", deviceId);
  const ServerListReply reply(server, command);
  int chosenRow = -1;
  ForEachChildNamed(reply.Response(), "slot", false, [&](const xml::XmlElement& slot) {
    std::string tape;
    // Returning here skips just this slot; the walk goes on with the next one.
    if (!slot.GetChildText("tapename", tape)) return;
    if (!(tape == kEmptySlot ? shown_.empty : shown_.busy)) return;
    std::string name;
    std::string kindText;
    if (!slot.GetChildText("slotname", name) || !slot.GetChildText("slottype", kindText)) return;
    const struct {
      bool shown;
      const char* text;
    } kinds[] = {{shown_.transport, " Transport"}, {shown_.storage, " Storage"},
                 {shown_.importExport, " Import/Export"}, {shown_.drive, " Drive"}};
    // Kinds 1 to 4 index the table above from zero: "3" takes the third entry, " Import/Export",
    // and is dropped when that flag is off. Another number, such as 7, passes the kind filter,
    // keeps the server's text and gets no image.
    const int kind = StrToInt(kindText, 0);
    int image = ui::ListView::kNoImage;
    if (kind >= 1 && kind <= 4) {
      if (!kinds[kind - 1].shown) return;
      kindText = kinds[kind - 1].text;
      image = WizardListDeviceIcons::kTape;
    }
    const int row = list->InsertItem(list->GetItemCount(), kindText, image);
    list->SetItemText(row, 1, name);
    list->SetItemText(row, 2, tape);
    if (!chosen.empty() && name == chosen) chosenRow = row;
  });
  if (list->GetItemCount() > 0) SelectRow(*list, chosenRow >= 0 ? chosenRow : 0);
}

void WizardControlVTLDeviceSlotsList::StoreWindowValue() {
  std::string name = MarkedRowText(GetListWindow(), 1);
  // Each pass cuts one "Slot_" and searches on from the same position, so "Slot_12" is stored as
  // "12". The name shrinks every time, which ends the loop.
  for (size_t at = name.find("Slot_"); at != std::string::npos; at = name.find("Slot_", at)) name.erase(at, 5);
  Value().SetValue(name);
}
