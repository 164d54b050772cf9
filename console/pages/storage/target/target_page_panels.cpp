/*
 * Builds the markup of three collapsible panels as plain strings, keeping nothing between calls.
 * Each panel function calls TitleGridStart, appends its own title, calls TitleGridEnd, and adds
 * the column captions and a rule only while expanded. Elements stay open from one piece to the
 * next: the start leaves the panel, the grid and a border open, the end closes the title block,
 * the border and the grid, and the panel function closes the outer panel. The pieces therefore fit
 * together only in that order.
 */
#include "console/pages/storage/target/target_page_panels.h"

#include "console/services/localization/localization_manager.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

namespace target_page {
namespace {

constexpr unsigned kExpandedImage = 33938;
constexpr unsigned kCollapsedImage = 33937;
constexpr unsigned kDevicesIcon = 184;
constexpr unsigned kAddIcon = 355;
constexpr unsigned kSessionsIcon = 155;
constexpr unsigned kPermissionsIcon = 33950;
// Equals the five device columns together: 200 + 4 * 138 = 752. Changing a column width means
// changing this too, or the rule no longer ends with the last column.
constexpr int kRuleWidth = 752;

// Escaped because a translation may hold characters such as an ampersand or an angle bracket,
// which would break the markup around it.
std::string EscapedText(const char* key) { return ui::markup::EscapeText(GetLocalizationManager().GetText(key)); }

// A count of 3 gives "(3)", and an empty list still shows "(0)".
std::string Count(std::size_t count) { return FormatText("(%zu)", count); }

// Pieces up to the first cell's border of every panel's title grid.
std::string TitleGridStart(const std::string& font) {
  std::string markup = FormatText("<StackPanel TextBlock.FontFamily='%s'>", ui::markup::EscapeText(font).c_str());
  markup += "<Grid><Grid.ColumnDefinitions>";
  // The title column is 795 wide, the rule's left margin of 43 plus its width of 752, so the
  // toggle image stands just past the end of the rule.
  markup += FormatText("<ColumnDefinition Width='%i' />", 795);
  markup += "<ColumnDefinition Width='Auto' /></Grid.ColumnDefinitions>";
  markup += "<Grid.RowDefinitions><RowDefinition Height='Auto' /></Grid.RowDefinitions>";
  markup += "<Border Grid.Column='0'>";
  return markup;
}

// The toggle image's cell and the end of the title grid.
std::string TitleGridEnd(const char* handler, int toggle, bool collapsed) {
  // Closes the text block that the panel function opened right after TitleGridStart, then that
  // function's border, before opening the toggle's cell.
  std::string markup = "</TextBlock></Border><Border Margin='0, 15, 0, -5' Grid.Column='1'>";
  // The image shows the panel's present state, not the one a click would bring. The handler is
  // named in the markup and gets the panel's number as the tag.
  markup += FormatText("<Image MouseLeftButtonDown='%s' Cursor='Hand' Tag='%i' Source='res://#%u'></Image>", handler,
                       toggle, collapsed ? kCollapsedImage : kExpandedImage);
  markup += "</Border></Grid>";
  return markup;
}

// The tag is a bare number with no colon, the form that the page's link handler takes as a command
// without an argument. The link sits inside the title's text block, so it has to be appended
// before TitleGridEnd.
std::string AddLink(int tag, const char* key) {
  return FormatText("<Image Margin='25, 0, 5, 4' Source='res://#%u'></Image><TextBlock FontSize='14'>"
                    "<Hyperlink Foreground='#0045AA' Tag='%i'>",
                    kAddIcon, tag) +
         EscapedText(key) + "</Hyperlink></TextBlock>";
}

std::string Caption(const char* key) {
  return "<TextBlock Foreground='#a1a1a1' FontSize='14'>" + EscapedText(key) + "</TextBlock>";
}

std::string Rule() {
  return FormatText("<Border Margin='43,0,0,0' Height='1' Width='%i' Background='#a1a1a1' "
                    "HorizontalAlignment='Left'></Border>",
                    kRuleWidth);
}

}  // namespace

std::string DevicesPanelMarkup(const std::string& font, std::size_t count, bool canAddDevices, bool collapsed) {
  std::string markup = TitleGridStart(font);
  // Left open on purpose: TitleGridEnd closes it. The title and the count have blocks of their
  // own, both closed before the add link.
  markup += "<TextBlock Margin='0, -10, 0, 0'>";
  markup += FormatText("<Image Margin='0, 0, 10, 5' Source='res://#%u'></Image><TextBlock FontSize='20'>", kDevicesIcon) +
            EscapedText("IDS_TRV_DEVICES") + " <TextBlock Margin='0, 0, 10, -2' FontSize='16' Foreground='#a1a1a1'>" +
            Count(count) + "</TextBlock></TextBlock>";
  if (canAddDevices) markup += AddLink(kAddDeviceLink, "IDS_CTX_MENU_ADD_TARGET");
  markup += TitleGridEnd("OnDrawDevicePanel", kDevicesToggle, collapsed);
  if (!collapsed) {
    markup += "<Grid Margin='43,0,0,0'><Grid.ColumnDefinitions>";
    // These widths, the caption keys below and the loop's bound of 5 describe the same columns in
    // the same order and have to change together.
    for (const int width : {200, 138, 138, 138, 138}) markup += FormatText("<ColumnDefinition Width='%i' />", width);
    markup += "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='Auto' /><RowDefinition /> "
              "</Grid.RowDefinitions>";
    const char* keys[] = {"IDS_SNP_FLD_DEVICE_NAME", "IDS_SNP_FLD_DEVICE_LUN", "IDS_SNP_FLD_DEVICE_TYPE",
                          "IDS_SNP_FLD_DEVICE_STATE", "IDS_SNP_FLD_DEVICE_SIZE"};
    for (int column = 0; column < 5; ++column) {
      markup += FormatText("<Border Grid.Column='%i' Grid.Row='0'>", column) + Caption(keys[column]) + "</Border >";
    }
    markup += "</Grid>";
    markup += FormatText("<Border Margin = '43,0,0,0' Height='1' Width='%i' Background='#a1a1a1' "
                         "HorizontalAlignment='Left'></Border>",
                         kRuleWidth);
  }
  // Closes the panel opened by TitleGridStart, so a collapsed panel is complete with its title
  // line alone.
  return markup + "</StackPanel>";
}

// Has no add link, and a single column sized to its caption.
std::string InitiatorsPanelMarkup(const std::string& font, std::size_t count, bool collapsed) {
  std::string markup = TitleGridStart(font);
  markup += "<TextBlock >";
  markup += FormatText("<Image Margin='0, 0, 0, 4' Source='res://#%u'></Image><TextBlock FontSize='20' "
                       "Margin='10, 0, 0, 0'>",
                       kSessionsIcon) +
            EscapedText("IDS_CONSOLE_PAGE_TARGET_INITIATORS_LIST") +
            " <TextBlock Margin='0, 0, 0, -2' FontSize='16' Foreground='#a1a1a1'>" + Count(count) +
            "</TextBlock></TextBlock>";
  markup += TitleGridEnd("OnDrawInitiatorPanel", kInitiatorsToggle, collapsed);
  if (!collapsed) {
    markup += "<Grid Margin='43,1,0,0'><Grid.ColumnDefinitions><ColumnDefinition Width='Auto' />"
              "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='Auto' /><RowDefinition /> "
              "</Grid.RowDefinitions><Border  Grid.Column='0' Grid.Row='0'>" +
              Caption("IDS_CONSOLE_PAGE_INITIATORS_COLUMN_NAME") + "</Border ></Grid>" + Rule();
  }
  return markup + "</StackPanel>";
}

std::string PermissionsPanelMarkup(const std::string& font, std::size_t count, bool collapsed) {
  std::string markup = TitleGridStart(font);
  markup += "<TextBlock>";
  // Opens the inner title block. The count is a Run inside it rather than a nested block, so one
  // closing block tag ends the title here, where the other two panels need two.
  markup += FormatText("<Image Margin='0, 0, 0, 4' Source='res://#%u'></Image><TextBlock FontSize='20' "
                       "Margin='10, 0, 0, 0'>",
                       kPermissionsIcon) +
            EscapedText("IDS_CONSOLE_PAGE_TARGET_AUTHENTICATION_CAPTION") + " <Run FontSize='16' Foreground='#a1a1a1'>" +
            Count(count) + "</Run></TextBlock>";
  markup += AddLink(kAddPermissionLink, "IDS_CTX_MENU_ADD_PERMISSION");
  markup += TitleGridEnd("OnDrawCHAPPanel", kPermissionsToggle, collapsed);
  if (!collapsed) {
    // Two columns of 200 take 400 of the rule's 752, so the rule runs on past the captions.
    markup += "<Grid Margin='43, 2, 0, 0'><Grid.ColumnDefinitions><ColumnDefinition Width='200' /> "
              "<ColumnDefinition Width='200' /> </Grid.ColumnDefinitions><Grid.RowDefinitions>"
              "<RowDefinition Height='Auto'/><RowDefinition /> </Grid.RowDefinitions><Border  Grid.Column='0'>" +
              Caption("IDS_CONSOLE_PAGE_AUTH_COLUMN_TRG_CHAP_NAME") + "</Border ><Border Grid.Column='1'>" +
              Caption("IDS_CONSOLE_PAGE_AUTH_COLUMN_INIT_CHAP_NAME") + "</Border ></Grid>" + Rule();
  }
  return markup + "</StackPanel>";
}

}  // namespace target_page
