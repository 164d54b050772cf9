/*
 * Shows the channels of a device's partners as a page of markup and lets the user change them
 * through its links. Refresh reads the device from the server, rebuilds channels_ and turns both
 * into markup. A click on a link hands its tag and name, together with channels_, to
 * FollowPartnerInterfaceLink and then calls Refresh again. The links carry positions in channels_,
 * so the table and the page have to be renewed together.
 */
#include "console/dialogs/replication/replication_interfaces_dialog.h"

#include "console/controller/window_manager.h"
#include "console/dialogs/replication/replication_dialog_templates.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/pages/controls/markup_static.h"
#include "console/services/branding/resource_module.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr unsigned kInterfaceIcon = 303;
constexpr unsigned kInterfaceOffIcon = 302;
constexpr unsigned kRemoveIcon = 356;
constexpr int kSmallIconSize = 16;
constexpr int kPageId = 33826;

std::string PageText(const char* key) { return GetLocalizationManager().GetText(key); }
std::string Escaped(const std::string& text) { return ui::markup::EscapeText(text); }

// Opens every channel's grid and is also handed to the partner's block head, so captions and cells
// line up in the same four columns.
constexpr const char* kColumns =
    "<Grid.ColumnDefinitions><ColumnDefinition Width='200' /><ColumnDefinition Width='120' />"
    "<ColumnDefinition Width='120' /><ColumnDefinition Width='Auto' /></Grid.ColumnDefinitions>"
    "<Grid.RowDefinitions><RowDefinition Height='Auto' /></Grid.RowDefinitions>";

}  // namespace

// The comma expression registers the templates before the base class gets the template id. Only
// the device's id is kept, since Refresh reads the device anew through it.
ReplicationInterfacesDialog::ReplicationInterfacesDialog(const HostID& server, const IDevice& device,
                                                         ui::Window* parent)
    : ui::Dialog((RegisterReplicationDialogTemplates(), kReplicationInterfacesTemplate), parent),
      server_(server),
      deviceId_(device.GetDeviceId()),
      page_(std::make_unique<MarkupStatic>()) {}

ReplicationInterfacesDialog::~ReplicationInterfacesDialog() {
  // The click handler captures this, so it is taken off while the members it uses still exist.
  if (page_ != nullptr) page_->RemoveMarkupHandlers();
}

bool ReplicationInterfacesDialog::OnInitDialog() {
  ui::SetWindowIcon(*this, ui::WindowIconSize::kSmall, LoadAppIcon(kInterfaceIcon, kSmallIconSize, kSmallIconSize));
  ui::Dialog::OnInitDialog();
  // Closed with the console's other server windows when the server's connection is lost.
  GetWindowManager().RegisterWindow(this);
  SetText(PageText("IDS_PAGE_TITLE_MANAGE_PARTNER_INTERFACE"));
  SetDlgItemText(ui::id::kCancel, PageText("IDS_SNAPSHOT_CLOSE"));
  ui::Rect place;
  // The template's static control only marks the place: its size is taken for the page and it is
  // then hidden. Without it the page would have an empty rectangle.
  if (ui::Window* placeholder = GetDlgItem(kPlaceholder)) {
    place = placeholder->GetRect();
    placeholder->Show(false);
  }
  // Kept for BuildMarkup, which derives the row widths from it, so it has to be set before the
  // first Refresh below.
  pageWidth_ = place.Width();
  page_->Create(this, kPageId, ui::Rect::FromSize(0, 0, place.Width(), place.Height()));
  page_->context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick,
                              [this](ui::markup::Element& sender, ui::markup::EventArgs& args) {
                                // Clicks from other element types are left unhandled.
                                if (sender.type_name() != "Hyperlink") return;
                                args.handled = true;
                                FollowPartnerInterfaceLink(sender.tag(), sender.name(), server_, deviceId_, channels_, this);
                                // Runs whatever came of the link, so the page shows the server's
                                // state even when nothing was changed.
                                Refresh();
                              });
  Refresh();
  return true;
}

// Undoes the registration made in OnInitDialog, so the window manager keeps no pointer to a
// destroyed window.
void ReplicationInterfacesDialog::OnDestroy() {
  GetWindowManager().UnregisterWindow(this);
  ui::Dialog::OnDestroy();
}

// Writes one block per partner: a head, a grid per channel and the link that adds an interface. It
// reads channels_ as well as its argument, so channels_ must already be made from the same
// partners.
std::string ReplicationInterfacesDialog::BuildMarkup(const std::vector<PartnerNodeChannels>& partners) const {
  const std::string font = GetConfigurationManager().GetViewOptions().GetFontName();
  std::string markup =
      "<Page><Border Padding='0' BorderThickness='1' BorderBrush='#B4B4B4'>"
      "<ScrollViewer VerticalScrollBarVisibility='Auto'>";
  markup += FormatText("<StackPanel Margin='20, 20, 0, 0' TextBlock.FontFamily='%s'>", Escaped(font).c_str());
  markup += "<TextBlock Margin='-15, 0, 0, 20' TextWrapping='Wrap' Foreground='#002199' FontSize='16'>" +
            Escaped(PageText("IDS_PAGE_HEADER_MANAGE_PARTNER_INTERFACE")) + "</TextBlock>";
  // Runs on across partners to keep the element names unique, while position below starts again
  // for each one. Two partners with two channels each give channel0 to channel3, but positions 0,
  // 1, 0, 1.
  int row = 0;
  for (const PartnerNodeChannels& partner : partners) {
    markup += PartnerBlockHead(partner.targetName, kColumns, "Action", pageWidth_ - 50);
    // The rows of the partner as the table keeps it: a later partner of the same name has it.
    const auto kept = channels_.find(partner.targetName);
    const std::vector<PartnerChannel>& channels = kept != channels_.end() ? kept->second : partner.channels;
    for (size_t position = 0; position < channels.size(); ++position) {
      const PartnerChannel& channel = channels[position];
      const std::string address = Escaped(channel.address);
      markup += FormatText("<Grid Margin='0,5,0,0' Tag='%s' Name='channel%d' Width='%i' HorizontalAlignment='left' >",
                           address.c_str(), row++, pageWidth_ - 50);
      markup += kColumns;
      markup += PartnerGridCell(
          0,
          FormatText("<TextBlock FontSize='14'><Image Margin='0, 0, 5, -2' Width='16' Height='16' Source='%u'></Image>",
                     ParseBool(channel.priority, false) ? kInterfaceIcon : kInterfaceOffIcon) +
              address + "</TextBlock>");
      markup += PartnerGridCell(1, "<TextBlock FontSize='14'>" + Escaped(channel.port) + "</TextBlock>");
      markup += PartnerGridCell(
          2, "<TextBlock FontSize='14'>" +
                 Escaped(PageText(channel.type == PartnerChannel::kSync ? "IDS_HA_INTERFACE_TYPE_SYNCH"
                                                                        : "IDS_HA_INTERFACE_TYPE_HEARTBEAT")) +
                 "</TextBlock>");
      // The remove link holds the channel's position in its name and the address with the
      // partner's target name in its tag.
      markup += PartnerGridCell(
          3,
          FormatText("<TextBlock FontSize='14'><Image Margin='0, 0, 5, -2' Width='16' Height='16' Source='%u'></Image>",
                     kRemoveIcon) +
              "<Hyperlink Foreground='#0045AA' Name='" + RemoveLinkName(position) + "' Tag='" +
              Escaped(InterfaceLinkTag(channel.address, partner.targetName)) + "'>" + Escaped(PageText("IDS_CONSOLE_PAGE_HOST_CFG_REMOVE_NETWORK_INTERFACE")) +
              "</Hyperlink></TextBlock>");
      markup += "</Grid>";
    }
    // Uses the same tag form as a remove link, with kAddInterfaceLink in the place of the address.
    // It stands outside the channel loop, so a partner without channels can still be given one.
    markup += "<TextBlock Margin='0,0,0,0' FontSize='14'><Hyperlink Foreground='#0045AA' Tag='" +
              Escaped(InterfaceLinkTag(kAddInterfaceLink, partner.targetName)) + "'>" +
              Escaped(PageText("IDS_PAGE_ADD_INTERFACE_DLG_CAPTION")) +
              "</Hyperlink></TextBlock><Border Margin='0,0,0,20'/>";
  }
  markup += "</StackPanel></ScrollViewer></Border></Page>";
  return markup;
}

void ReplicationInterfacesDialog::Refresh() {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  const SharedPtr<Device> device = ReadDeviceInfo(server_, deviceId_, connection.Get());
  // Leaves channels_ untouched as well, so the links of the page still shown keep matching the
  // table.
  if (device.Get() == nullptr) return;
  const std::vector<PartnerNodeChannels> partners = ReadPartnerChannels(*device);
  // Must come before BuildMarkup, which looks each partner up in channels_.
  channels_ = MakePartnerChannelTable(partners);
  page_->SetMarkupText(BuildMarkup(partners));
}
