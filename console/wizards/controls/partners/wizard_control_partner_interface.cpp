#include "console/wizards/controls/partners/wizard_control_partner_interface.h"

#include <algorithm>
#include <memory>

#include "console/model/configuration_manager.h"
#include "console/model/device.h"
#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/markup_static.h"
#include "console/services/options/options_view.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr int kRefreshNotice = 11;
constexpr int kWidthAllowance = 40;
constexpr int kRowAllowance = 50;
// The cell of the "Remove" link: the fourth child of a row's grid.
constexpr size_t kRemoveCell = 3;
constexpr int kInterfaceIcon = 303;
constexpr int kInterfaceOffIcon = 302;
constexpr int kRemoveIcon = 356;
constexpr ui::markup::Color32 kSelectedBackground = ui::markup::Color32::Opaque(203, 228, 245);
constexpr ui::markup::Color32 kWhite = ui::markup::Color32::Opaque(255, 255, 255);

std::string Escaped(const std::string& text) { return ui::markup::EscapeText(text); }
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

constexpr const char* kColumns =
    "<Grid.ColumnDefinitions><ColumnDefinition Width='120' /><ColumnDefinition Width='120' />"
    "<ColumnDefinition Width='120' /><ColumnDefinition Width='Auto' /></Grid.ColumnDefinitions>"
    "<Grid.RowDefinitions><RowDefinition Height='Auto' /></Grid.RowDefinitions>";

}  // namespace

WizardControlPartnerInterface::~WizardControlPartnerInterface() {
  if (MarkupStatic* markup = GetMarkup()) markup->RemoveMarkupHandlers();
}

bool WizardControlPartnerInterface::Load(const xml::XmlElement& element) {
  return element.IsValid() && WizardPageControl::Load(element);
}

bool WizardControlPartnerInterface::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild(GetElementName()).IsValid();
}

MarkupStatic* WizardControlPartnerInterface::GetMarkup() const {
  return static_cast<MarkupStatic*>(GetControlWindow());
}

bool WizardControlPartnerInterface::HandleEvent(int code) {
  if ((code == kRefreshEvent || code == kRefreshNotice) && GetMarkup() != nullptr) Rebuild();
  return WizardPageControl::HandleEvent(code);
}

void WizardControlPartnerInterface::SetValue(const std::string& text) {
  Rebuild();
  WizardPageControl::SetValue(text);
}

bool WizardControlPartnerInterface::Validate(std::string& errorText) {
  errorText.clear();
  return false;
}

bool WizardControlPartnerInterface::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  const WizardPageControlPosition& position = GetPosition();
  const int left = position.x < 1 ? 0 : position.x;
  int top = position.y < 1 ? 0 : position.y;
  const int width = position.width != -2 ? position.width : LayoutMetric(*context, WizardMetric::kPageWidth);
  const int height = position.height != -1 ? position.height : LayoutMetric(*context, WizardMetric::kPageHeight);
  markupWidth_ = width - kWidthAllowance;
  auto markup = std::make_unique<MarkupStatic>();
  const int id = AllocateRoutedWindowId(*this, kMarkupBaseId, kLastMarkupId, markup.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  const int captionHeight = PlaceCaption(*context, id, left, top, width);
  top += captionHeight;
  markup->Create(context->GetParent(), id, ui::Rect::FromSize(left, top, width, height));
  markup->context().AddHandler(
      ui::markup::MarkupEvent::kHyperlinkClick, [this](ui::markup::Element& sender, ui::markup::EventArgs& args) {
        if (sender.type_name() != "Hyperlink" || sender.tag().empty()) return;
        args.handled = true;
        const WizardExecutionContext* execution = GetExecutionContext();
        if (execution != nullptr && execution->GetDevice().Get() != nullptr) {
          FollowPartnerInterfaceLink(sender.tag(), sender.name(), execution->GetHostID(),
                                     execution->GetDevice()->GetDeviceId(), channels_, GetPage());
        }
        Rebuild();
      });
  markup->context().SetNamedHandler("OnMouseLButtonClick",
                                    [this](ui::markup::Element& sender, ui::markup::EventArgs& args) {
                                      args.handled = true;
                                      OnRowClick(sender.tag());
                                    });
  SetControlWindow(std::move(markup), id);
  // The cursor moves past the caption's gap also without a caption.
  const int captionRoom = captionHeight > 0 ? captionHeight : LayoutMetric(*context, WizardMetric::kSmallVerticalGap);
  AdvancePastControl(*context, position, width, captionRoom + height);
  SetRendered();
  return true;
}

std::string WizardControlPartnerInterface::BuildMarkup(const std::vector<PartnerNodeChannels>& partners) {
  rowNames_.clear();
  const std::string font = GetConfigurationManager().GetViewOptions().GetFontName();
  std::string markup =
      FormatText("<Page Width='%u' MinHeight='284'>", static_cast<unsigned>(std::max(markupWidth_, 0)));
  markup += "<ScrollViewer VerticalScrollBarVisibility='Auto'>";
  markup += "<StackPanel TextBlock.FontFamily='" + Escaped(font) + "'>";
  const int rowWidth = markupWidth_ - kRowAllowance;
  for (const PartnerNodeChannels& partner : partners) {
    markup += PartnerBlockHead(partner.targetName, kColumns, "", rowWidth);
    const auto kept = channels_.find(partner.targetName);
    const std::vector<PartnerChannel>& channels = kept != channels_.end() ? kept->second : partner.channels;
    for (size_t position = 0; position < channels.size(); ++position) {
      const PartnerChannel& channel = channels[position];
      const std::string name = "channel" + std::to_string(rowNames_.size());
      rowNames_.emplace(Lower(channel.address), name);
      const std::string address = Escaped(channel.address);
      markup += FormatText(
          "<Grid Margin='0,5,0,0' Tag='%s' Name='%s' Width='%d' HorizontalAlignment='left' "
          "MouseLeftButtonDown='OnMouseLButtonClick'>",
          address.c_str(), name.c_str(), rowWidth);
      markup += kColumns;
      markup += PartnerGridCell(
          0,
          FormatText(
              "<TextBlock FontSize='14'><Image Margin='0, 0, 5, -2' Width='16' Height='16' Source='res://#%i'></Image>",
              ParseBool(channel.priority, false) ? kInterfaceIcon : kInterfaceOffIcon) +
              address + "</TextBlock>");
      markup += PartnerGridCell(1, "<TextBlock FontSize='14'>" + Escaped(channel.port) + "</TextBlock>");
      markup += PartnerGridCell(2, std::string("<TextBlock FontSize='14'>") +
                                       (channel.type == PartnerChannel::kSync ? "Sync" : "Hearbeat") + "</TextBlock>");
      markup += PartnerGridCell(
          3,
          FormatText(
              "<TextBlock FontSize='14'><Image Margin='0, 0, 5, -2' Width='16' Height='16' Source='res://#%i'></Image>",
              kRemoveIcon) +
              "<Hyperlink Name='" + RemoveLinkName(position) + "' Tag='" +
              Escaped(InterfaceLinkTag(channel.address, partner.targetName)) + "'>Remove</Hyperlink></TextBlock>");
      markup += "</Grid>";
    }
    markup += "<TextBlock Margin='0,10,0,20' FontSize='14'><Hyperlink Tag='" +
              Escaped(InterfaceLinkTag(kAddInterfaceLink, partner.targetName)) +
              "'>Add Interface</Hyperlink></TextBlock>";
  }
  markup += "</StackPanel></ScrollViewer></Page>";
  return markup;
}

void WizardControlPartnerInterface::Rebuild() {
  MarkupStatic* window = GetMarkup();
  const WizardExecutionContext* context = GetExecutionContext();
  if (window == nullptr || context == nullptr || context->GetDevice().Get() == nullptr) return;
  const SharedPtr<Device> device =
      ReadDeviceInfo(context->GetHostID(), context->GetDevice()->GetDeviceId(), context->GetConnection().Get());
  if (device.Get() == nullptr) return;
  const std::vector<PartnerNodeChannels> partners = ReadPartnerChannels(*device);
  channels_ = MakePartnerChannelTable(partners);
  window->SetMarkupText(BuildMarkup(partners));
  for (const auto& [address, name] : rowNames_) {
    if (ui::markup::Element* row = RowOf(address)) ShowRemoveLink(*row, false);
  }
  if (!selected_.empty()) ShowSelected(selected_, true);
}

// The row of a channel's address in the current markup; null when it has none.
ui::markup::Element* WizardControlPartnerInterface::RowOf(const std::string& address) const {
  MarkupStatic* window = GetMarkup();
  ui::markup::Element* root = window != nullptr ? window->GetMarkupElement() : nullptr;
  const auto name = rowNames_.find(Lower(address));
  return root != nullptr && name != rowNames_.end() ? root->FindName(name->second) : nullptr;
}

void WizardControlPartnerInterface::ShowRemoveLink(ui::markup::Element& row, bool shown) {
  if (ui::markup::Element* cell = row.child(kRemoveCell)) {
    cell->SetVisibility(shown ? ui::markup::Visibility::kVisible : ui::markup::Visibility::kCollapsed);
  }
}

void WizardControlPartnerInterface::ShowSelected(const std::string& address, bool selected) {
  ui::markup::Element* row = RowOf(address);
  if (row == nullptr) return;
  row->SetBackground(ui::markup::Brush::Solid(selected ? kSelectedBackground : kWhite));
  ShowRemoveLink(*row, selected);
}

void WizardControlPartnerInterface::OnRowClick(const std::string& address) {
  if (address.empty() || EqualsIgnoringCase(address, selected_)) return;
  ShowSelected(address, true);
  if (!selected_.empty()) ShowSelected(selected_, false);
  selected_ = address;
}
