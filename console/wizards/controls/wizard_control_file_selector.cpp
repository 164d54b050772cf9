/*
 * Lets the user pick a file path through a box and a browse button, and passes the parts of that
 * path on to context parameters. Load reads the settings, EvaluateValue works out the texts and
 * the default, LoadFromContext picks the first value, and PlaceOnPage builds the windows. After
 * that value_ is the stored path: ShowValue writes it to the box, and StoreWindowValue reads it
 * back, splits it into parts_ and exports them. An editable control uses a combo box with a
 * history, the other a locked edit box; combo_ being null tells the two apart.
 */
#include "console/wizards/controls/wizard_control_file_selector.h"

#include <memory>

#include "console/dialogs/image_browser/filter_description.h"
#include "console/model/advanced_server_options.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/options/options_history.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/desktop/file_dialog.h"
#include "platform/ui/window/geometry.h"

namespace {

bool FlagAttribute(const xml::XmlElement& element, const char* name, bool fallback) {
  return ParseBool(element.GetAttribute(name, ""), fallback);
}

// The "valueFrom" of the child `name` of `parent`; empty when either is missing.
std::string ValueFromOf(const xml::XmlElement& parent, const char* name) {
  if (!parent.IsValid()) return {};
  const xml::XmlElement child = FirstChildNamed(parent, name, false);
  return child.IsValid() ? child.GetAttribute("valueFrom", "") : std::string();
}

}  // namespace

WizardControlFileSelector::WizardControlFileSelector() = default;
// Copies what was read from the description, and the value. The windows, the browse button's id,
// the split parts and the evaluated plug-in and alias texts are left out, as they belong to one
// placed control. A new setting read in Load must be added to this list, or Clone-style copies
// lose it.
WizardControlFileSelector::WizardControlFileSelector(const WizardControlFileSelector& other)
    : WizardPageControl(other),
      value_(other.value_),
      defaultValue_(other.defaultValue_),
      rootPath_(other.rootPath_),
      aliasExpression_(other.aliasExpression_),
      pluginExpression_(other.pluginExpression_),
      viewMode_(other.viewMode_),
      remoteHost_(other.remoteHost_),
      oneTimeAuth_(other.oneTimeAuth_),
      partnerNames_(other.partnerNames_),
      remoteNames_(other.remoteNames_),
      sizeParameter_(other.sizeParameter_),
      extensionParameter_(other.extensionParameter_),
      realPathParameter_(other.realPathParameter_),
      pathParameter_(other.pathParameter_),
      fileNameParameter_(other.fileNameParameter_),
      okCaptionKey_(other.okCaptionKey_),
      aliasParameter_(other.aliasParameter_),
      replacementExtension_(other.replacementExtension_),
      customBrowser_(other.customBrowser_),
      filter_(other.filter_) {}
WizardControlFileSelector::~WizardControlFileSelector() = default;

bool WizardControlFileSelector::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  // Both values hold paths, for which upper and lower case make no difference.
  value_.SetCaseSensitive(false);
  defaultValue_.SetCaseSensitive(false);
  pluginExpression_ = SharedPtr<Expression>(new Expression(element.GetAttribute("pluginName", "")));
  aliasExpression_ = SharedPtr<Expression>(new Expression(element.GetAttribute("extensionsAlias", "")));
  // The 2 is given twice: once for a missing attribute, once for a text that is no number.
  viewMode_ = StrToInt(element.GetAttribute("viewMode", "2"), 2);
  sizeParameter_ = element.GetAttribute("keepSizeInParam", "");
  remoteHost_ = FlagAttribute(element, "remoteHost", false);
  oneTimeAuth_ = FlagAttribute(element, "useOneTimeAuthToPartner", false);
  customBrowser_ = FlagAttribute(element, "useCustomFileBrowser", true);
  extensionParameter_ = element.GetAttribute("keepExtensionInParam", "");
  realPathParameter_ = element.GetAttribute("keepRealPathInParam", "");
  pathParameter_ = element.GetAttribute("keepPathInParam", "");
  fileNameParameter_ = element.GetAttribute("keepFileNameInParam", "");
  okCaptionKey_ = element.GetAttribute("buttonOkCaption", "");
  aliasParameter_ = element.GetAttribute("keepAliasInParam", "");
  replacementExtension_ = element.GetAttribute("replaceExtensionWith", "");
  // A missing or empty "rootPath" leaves rootPath_ as it was.
  if (const xml::XmlElement root = FirstChildNamed(element, "rootPath", false);
      root.IsValid() && !root.GetText().empty()) {
    rootPath_ = root.GetText();
  }
  if (remoteHost_) remoteNames_.Load(FirstChildNamed(element, "host", false));
  if (oneTimeAuth_) {
    // The element may be missing: ValueFromOf then gives empty names, while the host is read
    // behind a check of its own.
    const xml::XmlElement partner = FirstChildNamed(element, "oneTimeAuthParams", false);
    partnerNames_.deviceID = ValueFromOf(partner, "deviceID");
    partnerNames_.partnerTargetName = ValueFromOf(partner, "partnerTargetName");
    if (partner.IsValid()) partnerNames_.host.Load(FirstChildNamed(partner, "host", false));
  }
  // Starts from no filter, so that a second Load does not add to the first one's lists. The
  // pointer stays null when there is no "filter" element, which differs from a filter with empty
  // lists.
  filter_ = SharedPtr<FilterDescription>();
  if (const xml::XmlElement filter = FirstChildNamed(element, "filter", false); filter.IsValid()) {
    filter_ = SharedPtr<FilterDescription>(new FilterDescription());
    ForEachChildNamed(FirstChildNamed(filter, "aliases", false), "alias", false,
                      [this](const xml::XmlElement& alias) { filter_->AddAlias(alias.GetText()); });
    ForEachChildNamed(FirstChildNamed(filter, "extensions", false), "extension", false,
                      [this](const xml::XmlElement& extension) { filter_->AddExtension(extension.GetText()); });
  }
  return true;
}

bool WizardControlFileSelector::Save(const xml::XmlElement& element) const {
  // An element that is already there counts as saved, so saving twice does not append a second
  // one.
  if (FirstChildNamed(element, "fileSelector", false).IsValid()) return true;
  xml::XmlElement parent = element;
  return parent.AppendChild("fileSelector").IsValid();
}

bool WizardControlFileSelector::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  const WizardControlDescriptor& description = GetDescriptor();
  std::unique_ptr<ui::Control> box;
  if (description.editable) {
    box = std::make_unique<ui::ComboBox>();
  } else {
    box = std::make_unique<ui::Edit>();
  }
  const int id = AllocateRoutedWindowId(*this, kPathBaseId, kLastPathId, box.get());
  // With no window id left the control stays without windows, and box is destroyed on return. It
  // is still marked as rendered, so the next call does not try again; the other methods cope by
  // checking for a missing window.
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  const WizardPageControlPosition& position = GetPosition();
  ui::Size size;
  // A height of -1 takes the standard edit height; further down, a width of -2 takes all the width
  // the context still has.
  size.height = position.height != -1 ? position.height : LayoutMetric(*context, WizardMetric::kEditHeight);
  OffsetByPosition(*context, position);
  ui::Size caption;
  CreateCaption(context, size, caption);
  const int buttonWidth = LayoutMetric(*context, WizardMetric::kSideButtonWidth);
  const int gap = LayoutMetric(*context, WizardMetric::kSideButtonSpacing);
  const int width = position.width != -2 ? position.width : context->GetAvailableWidth();
  // Box, gap and button share the width: 300 with a button of 30 and a gap of 5 leaves 265 for the
  // box. When the width is too small for the button and the gap, the box gets 0 and not a negative
  // width.
  const int boxWidth = std::max(0, width - buttonWidth - gap);
  // Read after the offset and the caption were handled, so that a move of the context's position
  // by either of them counts.
  const int x = context->x();
  const int y = context->y();
  uint32_t style = ui::cs::kTabStop;
  if (!description.visible) style |= ui::cs::kHidden;
  if (description.editable) {
    if (description.readonly || !description.enabled) style |= ui::cs::kDisabled;
    style |= ui::cs::kBorder;
  } else {
    // The path changes only by browsing.
    style |= ui::cs::kDisabled | ui::cs::kReadOnly;
  }
  box->Create(context->GetParent(), id, "", ui::Rect::FromSize(x, y, boxWidth, size.height), style);
  // Must come before SetControlWindow: the move there empties box, and box.get() would then give
  // null. combo_ does not own the window.
  combo_ = description.editable ? static_cast<ui::ComboBox*>(box.get()) : nullptr;
  SetControlWindow(std::move(box), id);
  auto button = std::make_unique<ui::Button>();
  const int buttonId = AllocateRoutedWindowId(*this, kBrowseBaseId, kLastBrowseId, button.get());
  // Without an id for the button the path box still works alone, and browseButton_ keeps its
  // earlier value, which the other methods test for null.
  if (buttonId != WizardPageTemplate::kNoIdLeft) {
    button->Create(context->GetParent(), buttonId, "...",
                   ui::Rect::FromSize(x + boxWidth + gap, y, buttonWidth, size.height),
                   ControlWindowStyle(description, !description.enabled));
    browseButton_ = button.get();
    browseButtonId_ = buttonId;
    // Ownership passes on here, after the plain pointer was stored for showing and enabling.
    OwnWindow(std::move(button));
  }
  AdvancePastControl(*context, position, boxWidth + buttonWidth + gap, size.height);
  SetRendered();
  return true;
}

std::string WizardControlFileSelector::GetRealPath(const std::string& path) const {
  return MapRootAlias(rootPath_, path);
}

void WizardControlFileSelector::SetValue(const std::string& text) {
  // The extension is replaced before storing, so value_ and the box show the same path.
  value_.SetValue(ReplaceFileExtension(text, replacementExtension_));
  ShowValue();
}

void WizardControlFileSelector::SetCaption(const std::string& text) {
  ui::Window* caption = GetCaptionWindow();
  if (caption != nullptr && caption->IsCreated()) caption->SetText(text);
}

void WizardControlFileSelector::SetVisible(bool show) {
  WizardPageControl::SetVisible(show);
  // The base class knows the path box as the control's window; the browse button has to follow by
  // hand.
  if (browseButton_ != nullptr && browseButton_->IsCreated()) browseButton_->Show(show);
}

void WizardControlFileSelector::SetEnabled(bool enable, const std::string& item) {
  WizardPageControl::SetEnabled(enable, item);
  if (browseButton_ != nullptr && browseButton_->IsCreated()) browseButton_->Enable(enable);
  ui::Window* box = GetPathWindow();
  // Undoes the base class's enabling for the edit box, whose path may change by browsing alone.
  // The button stays enabled, and the combo box is left as the base set it.
  if (combo_ == nullptr && box != nullptr && box->IsCreated()) box->Enable(false);
}

void WizardControlFileSelector::SelectText(bool selectAll) {
  ui::Window* box = GetPathWindow();
  if (box == nullptr || !box->IsCreated()) return;
  // A combo box just gets the focus, whatever selectAll says.
  if (combo_ != nullptr) {
    combo_->SetFocus();
    return;
  }
  auto* edit = static_cast<ui::Edit*>(box);
  if (selectAll) {
    // By the usual edit control convention 0 to -1 selects the whole text, and a start of -1
    // removes the selection.
    edit->SetSel(0, -1);
  } else {
    edit->SetSel(-1, 0);
  }
}

std::string WizardControlFileSelector::PathBoxText() const {
  const ui::Window* box = GetPathWindow();
  if (box == nullptr || !box->IsCreated()) return {};
  if (combo_ != nullptr) {
    // An entry picked from the list is read from the list, since a combo box's own text can still
    // be the old one while the selection change is being reported. With nothing selected, -1, the
    // typed text counts.
    const int selected = combo_->GetCurSel();
    return selected >= 0 ? combo_->GetLBText(selected) : combo_->GetText();
  }
  return box->GetText();
}

void WizardControlFileSelector::AddToHistory(const std::string& text) const {
  if (GetHistoryKey().empty() || text.empty()) return;
  GetConfigurationManager().GetHistoryOptions().AddHistoryValue(GetHistoryKey(), text);
}

void WizardControlFileSelector::QuerySize(const std::string& path) {
  parts_.size = GetFileSize(path);
  // The path is kept beside its size, so CheckChange can tell whether the size is still that of
  // the text in the box.
  parts_.sizePath = path;
}

void WizardControlFileSelector::StoreWindowValue() {
  if (GetPage() == nullptr || GetPathWindow() == nullptr || !GetPathWindow()->IsCreated()) return;
  // The value is stored first because the history, the size and the split below all work from it.
  // The export comes last, when parts_ is complete.
  value_.SetValue(PathBoxText());
  if (combo_ != nullptr) AddToHistory(value_.GetText());
  if (!sizeParameter_.empty()) QuerySize(value_.GetText());
  SplitSelectedPath(value_.GetText(), viewMode_, parts_);
  ExportPathParts();
}

void WizardControlFileSelector::ExportPathParts() {
  WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr) return;
  // The names are references to the members and the texts are copies made here. Empty texts are
  // written too, which clears what an earlier path left in a parameter. If two settings name the
  // same parameter, the later pair in this table wins.
  const std::pair<const std::string&, std::string> exports[] = {
      {sizeParameter_, parts_.size},         {extensionParameter_, parts_.extension},
      {realPathParameter_, parts_.folders},  {pathParameter_, JoinAliasAndFolders(parts_)},
      {fileNameParameter_, parts_.fileName}, {aliasParameter_, parts_.alias},
  };
  for (const auto& [name, text] : exports) {
    if (!name.empty()) context->SetParameterValue(name, text);
  }
}

void WizardControlFileSelector::ShowValue() {
  ui::Window* box = GetPathWindow();
  if (GetPage() == nullptr || box == nullptr || !box->IsCreated()) return;
  if (combo_ != nullptr && !GetHistoryKey().empty()) {
    // The list is rebuilt from the history on each call, so a path added just before shows up in
    // it. An empty history gives one empty entry.
    combo_->ResetContent();
    const SharedPtr<OptionsHistory::HistoryList> history =
        GetConfigurationManager().GetHistoryOptions().GetHistory(GetHistoryKey());
    if (history.Get() == nullptr || history->empty()) {
      combo_->AddString("");
    } else {
      for (const std::string& text : *history) combo_->AddString(text);
    }
  }
  // Comes after the list is filled, because emptying a combo box also clears its text.
  box->SetText(value_.GetText());
}

ZIZType* WizardControlFileSelector::GetValueObject() {
  // An empty value is first read from the box, which also updates the history and the exported
  // parameters. Before placement StoreWindowValue returns at once, and the caller gets the empty
  // value.
  if (value_.IsEmpty()) StoreWindowValue();
  return &value_;
}

void WizardControlFileSelector::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  if (pluginExpression_.Get() != nullptr) pluginText_ = pluginExpression_->Evaluate(context);
  if (aliasExpression_.Get() != nullptr) aliasText_ = aliasExpression_->Evaluate(context);
  // The described value is itself an expression. Its result goes to defaultValue_ and not to
  // value_, so LoadFromContext can still prefer a bound parameter.
  defaultValue_.SetValue(Expression(GetValueText()).Evaluate(context));
}

void WizardControlFileSelector::ApplyAutoValue() {
  WizardExecutionContext* context = GetExecutionContext();
  // A proposal needs a history key, automatic generation and a context; if one is missing, the
  // evaluated default stays.
  if (GetHistoryKey().empty() || !IsAutoGenerate() || context == nullptr) return;
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(context->GetHostID());
  if (connection.Get() == nullptr) return;
  const SharedPtr<AdvancedServerOptions> options = connection->GetAdvancedServerOptions();
  const std::string folder = options.Get() != nullptr ? options->GetDefaultStoragePoolPath() : std::string();
  const SharedPtr<OptionsHistory::HistoryList> history =
      GetConfigurationManager().GetHistoryOptions().GetHistory(GetHistoryKey());
  std::string proposal;
  // The proposal is built from the server's default folder, the automatic text and the paths used
  // before. Missing options give an empty folder and a missing history an empty list; when no
  // proposal is made, defaultValue_ is not touched.
  if (ProposeSelectorPath(folder, GetAutoText(),
                          history.Get() != nullptr ? *history : OptionsHistory::HistoryList(), proposal)) {
    defaultValue_.SetValue(proposal);
  }
}

void WizardControlFileSelector::LoadFromContext() {
  // Has to run first, since the default it may replace is used a few lines below.
  ApplyAutoValue();
  WizardExecutionContext* context = GetExecutionContext();
  if (GetLinkedParam().empty()) {
    const std::string bound = BoundParameterValue();
    // Without a linked parameter the bound parameter goes before the default. With one, the
    // default is not used at all: a linked text is mapped by GetRealPath, and an empty one leaves
    // value_ unchanged.
    value_.SetValue(bound.empty() ? defaultValue_.GetText() : bound);
  } else if (context != nullptr) {
    const std::string linked = context->GetParameterValue(GetLinkedParam());
    if (!linked.empty()) value_.SetValue(GetRealPath(linked));
  }
  ShowValue();
}

bool WizardControlFileSelector::CheckChange(int code) {
  if (code == kWizardEventValueChanged && !sizeParameter_.empty()) {
    const std::string typed = PathBoxText();
    // Asks for the size again just when the text differs from the path last measured. After
    // "C:\a.img" was measured, "c:\A.IMG" causes no new query, nor does an empty box.
    if (!typed.empty() && (parts_.sizePath.empty() || !EqualsIgnoringCase(typed, parts_.sizePath))) {
      QuerySize(typed);
    }
  }
  return WizardPageControl::CheckChange(code);
}

bool WizardControlFileSelector::HandleEvent(int code) {
  if (code == kUpdateDataEvent) {
    // The parts are renewed from value_, not from the box, and exported before the base class
    // handles the event, so whatever that sets off finds the current parameters.
    SplitSelectedPath(value_.GetText(), viewMode_, parts_);
    if (!sizeParameter_.empty()) QuerySize(value_.GetText());
    ExportPathParts();
  }
  return WizardPageControl::HandleEvent(code);
}

bool WizardControlFileSelector::HandleCommand(int code, int windowId) {
  if (WizardPageControl::HandleCommand(code, windowId)) return true;
  // An id of 0 is refused by itself, so it cannot match a button that was never given an id.
  if (code != kWizardEventButtonClicked || windowId == 0 || windowId != browseButtonId_) return false;
  // The change handlers run when Browse reports true. The command counts as handled either way,
  // also after a cancelled choice.
  if (Browse()) RunEventHandler(kWizardEventValueChanged);
  return true;
}

bool WizardControlFileSelector::Browse() {
  // The result tells HandleCommand whether to raise a change, not whether a dialog was shown.
  if (GetExecutionContext() == nullptr) return false;
  return customBrowser_ ? BrowseServer() : BrowseLocal();
}

bool WizardControlFileSelector::BrowseLocal() {
  ui::FileDialog dialog(ui::FileDialog::Kind::kOpen);
  dialog.SetFilter(kLocalFilter);
  if (dialog.DoModal() == ui::id::kOk) {
    value_.SetValue(dialog.GetPathName());
    // Added before ShowValue, which refills the combo box from the history, so the new path is
    // already in the list. A cancelled dialog changes neither value nor history.
    AddToHistory(value_.GetText());
    ShowValue();
  }
  // The local choice raises no change of its own.
  return false;
}
