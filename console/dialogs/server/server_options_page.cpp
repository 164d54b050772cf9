/*
 * Keeps a list of option rows and turns them into controls when the page's window is initialised.
 * AddOption fills the list beforehand; OnInitDialog then creates the controls, sets their fonts
 * and stacks the rows, in that order. From then on the controls hold the edited text, while a
 * row's stored value remains the one it started with. Validate and GetOptionValue therefore read
 * the controls, and a row without controls is skipped by the first and gives an empty text from
 * the second.
 */
#include "console/dialogs/server/server_options_page.h"

#include "console/dialogs/image_browser/lv_browse_edit.h"
#include "console/dialogs/server/dialog_text.h"
#include "console/dialogs/server/server_dialog_templates.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/static_text.h"

namespace {

constexpr int kTop = 5;
constexpr int kLeft = 5;
constexpr int kLineHeight = 22;
constexpr int kDescriptionOffset = 28;
// Added to the description's height to reach the next row. It includes kDescriptionOffset, so 38 -
// 28 = 10 remain free under a description.
constexpr int kRowGap = 38;
constexpr int kValueWidth = 70;
constexpr int kPageWidth = 445;

// The check box of the update check stands for a weekly check ("7") or none ("0").
bool IsUpdateCheck(int id) { return id == ServerOptionId::kUpdatePeriod; }

}  // namespace

// The comma operator registers the dialog templates first and then yields the id; in the
// constructor's body it would come too late, after the base had been constructed.
ServerOptionsPage::ServerOptionsPage() : ui::PropertyPage((RegisterServerDialogTemplates(), kTemplateId)) {}

ServerOptionsPage::~ServerOptionsPage() = default;

// Has to be called before the page's window is made, since a folder box takes connection_ at its
// creation.
void ServerOptionsPage::SetConnection(SharedPtr<Connection> connection) { connection_ = std::move(connection); }

void ServerOptionsPage::AddOption(int id, std::string caption, std::string description, int kind, uint32_t minimum,
                                  uint32_t maximum, std::string value, bool oneLine) {
  auto row = std::make_shared<ServerOptionDescriptor>();
  row->id = id;
  row->caption = std::move(caption);
  row->description = std::move(description);
  row->kind = kind;
  row->minimum = minimum;
  row->maximum = maximum;
  row->value = std::move(value);
  row->oneLine = oneLine;
  // Taken before the push, the size is the new row's index. Rows are only appended, so stored
  // indexes stay valid.
  rowOf_[id] = rows_.size();
  rows_.push_back(std::move(row));
}

void ServerOptionsPage::Localize() {
  SetTitle(DialogText(titleKey_.c_str()));
  rangeError_ = DialogText("IDS_EDIT_SRV_OPTIONS_MSG_RANGE_VALIDATION_ERROR");
}

bool ServerOptionsPage::OnInitDialog() {
  ui::PropertyPage::OnInitDialog();
  int n = 0;
  for (const auto& row : rows_) {
    // A row that already has control ids is left alone, so its controls are not made twice.
    if (row->HasControls()) continue;
    CreateRowControls(*row, n++);
  }
  // The layout measures texts through their controls, so the weights are set first; a caption
  // measured before turning bold could get too narrow a box.
  ApplyFonts();
  LayoutRows();
  return true;
}

// The three ids of a row share its number: n = 2 gives 5102, 5202 and 5302. The blocks lie 100
// apart, so n has to stay below 100 or captions would run into the value ids. The controls start
// with an empty rectangle and get their place in LayoutRows.
void ServerOptionsPage::CreateRowControls(ServerOptionDescriptor& row, int n) {
  const ui::Rect none;
  row.captionControlId = kFirstCaptionId + n;
  row.valueControlId = kFirstValueId + n;
  row.descriptionControlId = kFirstDescriptionId + n;
  row.captionControl = std::make_unique<ui::StaticText>();
  row.captionControl->Create(this, row.captionControlId, row.caption, none);
  if (row.kind == kCheckBox) {
    auto box = std::make_unique<ui::CheckBox>();
    box->Create(this, row.valueControlId, "", none, ui::cs::kTabStop);
    // For the update check, a value other than "0" ticks the box, and a ticked box reads back as
    // "7". Other boxes are ticked by "yes" in any letter case and cleared by anything else.
    box->SetCheck(IsUpdateCheck(row.id) ? (row.value != "0" ? 1 : 0) : (EqualsIgnoringCase(row.value, "yes") ? 1 : 0));
    row.valueControl = std::move(box);
  } else if (row.kind == kFolder) {
    auto browse = std::make_unique<LVBrowseEdit>();
    browse->Create(this, none, row.valueControlId, connection_);
    browse->SetText(row.value);
    row.valueControl = std::move(browse);
  } else {
    auto edit = std::make_unique<ui::Edit>();
    // The number style limits what can be typed but knows nothing of the row's range, which
    // Validate checks.
    const uint32_t numeric = row.kind == kNumeric ? ui::cs::kNumber | ui::cs::kRight : 0;
    edit->Create(this, row.valueControlId, row.value, none, ui::cs::kTabStop | ui::cs::kBorder | numeric);
    row.valueControl = std::move(edit);
  }
  row.descriptionControl = std::make_unique<ui::StaticText>();
  row.descriptionControl->Create(this, row.descriptionControlId, row.description, none);
}

void ServerOptionsPage::ApplyFonts() {
  // Only the weight changes: no family and no height keep the page's own.
  const ui::Window::TextFont bold{.family = {}, .pixel_height = 0, .weight = 700};
  const ui::Window::TextFont plain{.family = {}, .pixel_height = 0, .weight = 400};
  for (const auto& row : rows_) {
    if (row->captionControl) row->captionControl->SetTextFont(bold);
    if (row->descriptionControl) row->descriptionControl->SetTextFont(plain);
  }
}

void ServerOptionsPage::LayoutRows() {
  // The rows are laid out for the width the page takes at the end, so that no value control
  // lies past its right edge.
  const int width = kPageWidth;
  int y = kTop;
  for (const auto& row : rows_) {
    if (!row->captionControl || !row->valueControl || !row->descriptionControl) continue;
    if (row->oneLine) {
      const int captionWidth = row->captionControl->GetTextExtent(row->caption).width;
      row->captionControl->Move(ui::Rect::FromSize(kLeft, y, captionWidth, kLineHeight));
      // The box starts 5 to the right of the caption's end and reaches to the right margin: a
      // caption 120 wide spans 5 to 125, its box 130 to 440.
      row->valueControl->Move({captionWidth + 10, y, width - kLeft, y + kLineHeight});
    } else {
      row->captionControl->Move(ui::Rect::FromSize(kLeft, y, width - 80, kLineHeight));
      // With a width of 445 the caption spans 5 to 370 and the value 370 to 440, so the two meet
      // without overlapping.
      row->valueControl->Move(ui::Rect::FromSize(width - 75, y, kValueWidth, kLineHeight));
    }
    const int descriptionWidth = width - 80 - kLeft;
    const int height = row->descriptionControl->GetWrappedTextHeight(row->description, descriptionWidth);
    row->descriptionControl->Move(ui::Rect::FromSize(kLeft, y + kDescriptionOffset, descriptionWidth, height));
    // The step depends on how far the description wraps: from y = 5, a description 32 high covers
    // 33 to 65 and the next row starts at 75.
    y += height + kRowGap;
  }
  // After the loop y lies below the last row, so the page becomes as tall as its rows need.
  Resize(kPageWidth, y);
}

bool ServerOptionsPage::Validate(std::string& message, std::string& details, int& failedControl) const {
  for (const auto& row : rows_) {
    if (row->kind != kNumeric || !row->valueControl) continue;
    // Read whole and unsigned, so that a number past 32 bits is out of range rather than cut.
    const uint64_t value = StrToUInt64(row->valueControl->GetText());
    // Both bounds are allowed values. Cut to 32 bits, 5000000000 would turn into 705032704 and
    // pass a limit of 4294967295; as 64 bits it is refused.
    if (value >= row->minimum && value <= row->maximum) continue;
    message = rangeError_;
    details = GetLocalizationManager().FormatText("IDS_EDIT_SRV_OPTIONS_MSG_RANGE_VALIDATION_ERROR_DESCRIPTION",
                                                  row->minimum, row->maximum);
    failedControl = row->valueControlId;
    return false;
  }
  return true;
}

std::string ServerOptionsPage::GetOptionValue(int id) const {
  const auto found = rowOf_.find(id);
  if (found == rowOf_.end()) return {};
  const ServerOptionDescriptor& row = *rows_[found->second];
  if (!row.valueControl) return {};
  if (row.kind == kCheckBox) {
    const bool checked = static_cast<const ui::CheckBox&>(*row.valueControl).GetCheck() == 1;
    if (IsUpdateCheck(id)) return checked ? "7" : "0";
    return checked ? "yes" : "no";
  }
  const std::string text = row.valueControl->GetText();
  // The number as the server reads it: without leading zeros or blanks.
  if (row.kind == kNumeric && !text.empty()) return UInt64ToString(StrToUInt64(text));
  return text;
}

// Adds to the caller's map, so several pages can be gathered in one. A row without controls would
// be stored as an empty text, which is why the dialog calls this for created pages only.
void ServerOptionsPage::CollectValues(std::map<int, std::string>& values) const {
  for (const auto& row : rows_) values[row->id] = GetOptionValue(row->id);
}
