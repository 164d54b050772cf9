/*
 * Builds the markup of a message bar from a stored kind, two texts and a list of links.
 * SetMessage, AddLink and ClearLinks change only these fields; nothing on screen follows until
 * Render runs. Texts given as keys need Localize before that, and Show does both in the right
 * order. WriteMarkup produces the bar without a page element around it, and Render adds that
 * element for the bar's own window.
 */
#include "console/pages/controls/console_page_info_bar.h"

#include <utility>

#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

namespace {

using ui::markup::EscapeText;

// The bar's document: icon number, font face, title, description and the links, in this order.
constexpr char kContent[] =
    "   <Border BorderBrush='#BBBBBB' BorderThickness='1'>      <Border.Background>          "
    "<LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'>             <GradientStop Color='#EBEBD8' Offset='1'/>"
    "             <GradientStop Color='#EBEBD8' Offset='.2'/>          </LinearGradientBrush>      "
    "</Border.Background>      <StackPanel>         <Grid >            <Grid.ColumnDefinitions>               "
    "<ColumnDefinition Width='64'/>               <ColumnDefinition />             </Grid.ColumnDefinitions>"
    "             <Grid.RowDefinitions>                <RowDefinition Height='Auto'/>             "
    "</Grid.RowDefinitions>             <StackPanel Grid.Row='0' Grid.Column='0'>                "
    "<Image Margin='10, 5, 10, 10' Source='res://#%i' VerticalAlignment='Center'/>             </StackPanel>"
    "             <StackPanel Grid.Row='0' Grid.Column='1' TextElement.FontFamily ='%s'>                <Grid>"
    "                   <Grid.ColumnDefinitions>                      <ColumnDefinition Width='Auto'/>"
    "                      <ColumnDefinition/>                   </Grid.ColumnDefinitions>                   "
    "<Grid.RowDefinitions>                      <RowDefinition Height='20'/>                      "
    "<RowDefinition Height='20'/>                   </Grid.RowDefinitions>                   "
    "<StackPanel Grid.Row='0' Grid.Column='0'>                      <TextBlock Margin='10, 5, 0, 10' "
    "FontSize='12' TextAlignment='Left' FontWeight='Bold' Text='%s' />                   </StackPanel>"
    "                   <StackPanel Grid.Row='1' Grid.Column='0'>                      <TextBlock "
    "Margin='20, 5, 0, 10' FontSize='11' TextAlignment='Left' Text='%s'/>                   </StackPanel>"
    "                   <StackPanel Grid.Row='1' Grid.Column='1'>                      %s\t                   "
    "</StackPanel>                </Grid>             </StackPanel>          </Grid>       </StackPanel>    </Border>";

// Takes the link name three times, then the caption and the separator. A link named "retry" gets
// the tag "retry" and the hyperlink name "retry_link".
constexpr char kLink[] =
    "<TextBlock Name='%s'>   <Hyperlink Foreground='#0045AA' Tag='%s' Name='%s_link'>%s</Hyperlink>    %s</TextBlock>";

}  // namespace

ConsolePageInfoBar::InfoBarActionDescriptor::InfoBarActionDescriptor(std::string name, const std::string& text,
                                                                     bool isKey)
    : name_(std::move(name)), captionIsKey_(isKey) {
  (isKey ? captionKey_ : caption_) = text;
}

// A keyed caption is empty until this has run. A caption given as text is left alone.
void ConsolePageInfoBar::InfoBarActionDescriptor::Localize() {
  if (captionIsKey_ && !captionKey_.empty()) caption_ = GetLocalizationManager().GetText(captionKey_);
}

int ConsolePageInfoBar::IconOfKind(int32_t kind) {
  switch (kind) {
    case kKindWarning: return 423;
    case kKindAttention: return 425;
    case kKindError: return 424;
    default: return 0;
  }
}

void ConsolePageInfoBar::SetMessage(int32_t kind, const std::string& title, const std::string& description,
                                    bool textsAreKeys) {
  // Stored unchecked; a kind that IconOfKind does not know is drawn with icon number 0.
  kind_ = kind;
  if (textsAreKeys) {
    titleKey_ = title;
    descriptionKey_ = description;
  } else {
    title_ = title;
    description_ = description;
  }
}

// Links appear in the order they are added, and a repeated name adds a second link. After adding a
// keyed link to a bar already shown, call Localize and then Render, or its caption stays blank.
void ConsolePageInfoBar::AddLink(const std::string& name, const std::string& text, bool isKey) {
  links_.push_back(SharedPtr<InfoBarActionDescriptor>(new InfoBarActionDescriptor(name, text, isKey)));
}

void ConsolePageInfoBar::ClearLinks() { links_.clear(); }

void ConsolePageInfoBar::Show() {
  // Must come before Render, which draws the stored texts and does not translate them.
  Localize();
  ui::Window::Show(true);
  Render();
}

void ConsolePageInfoBar::Hide() { ui::Window::Show(false); }

void ConsolePageInfoBar::Localize() {
  if (!titleKey_.empty()) title_ = GetLocalizationManager().GetText(titleKey_);
  if (!descriptionKey_.empty()) description_ = GetLocalizationManager().GetText(descriptionKey_);
  for (const SharedPtr<InfoBarActionDescriptor>& link : links_) link->Localize();
}

// Appends to `markup` and keeps what is already there, so a caller can place the bar inside a
// larger document.
void ConsolePageInfoBar::WriteMarkup(std::string& markup) const {
  std::string links;
  for (std::size_t i = 0; i < links_.size(); ++i) {
    const std::string name = EscapeText(links_[i]->GetName());
    // The separator goes between links only: three links a, b and c read "a | b | c", and a single
    // link has none.
    const bool last = i + 1 == links_.size();
    // The escaped strings are temporaries that last until this statement ends, so their c_str()
    // pointers must not be kept beyond it.
    links.append(FormatText(kLink, name.c_str(), name.c_str(), name.c_str(),
                            EscapeText(links_[i]->GetCaption()).c_str(), last ? "" : EscapeText(separator_).c_str()));
  }
  // The links go in unescaped because they are finished markup whose names, captions and
  // separators were escaped in the loop.
  markup.append(FormatText(kContent, IconOfKind(kind_), EscapeText(GetConfigurationManager().GetViewOptions().GetFontName()).c_str(), EscapeText(title_).c_str(),
                           EscapeText(description_).c_str(), links.c_str()));
}

void ConsolePageInfoBar::Render() {
  // The fields can be filled before the window exists; they are drawn by the first Render after
  // its creation.
  if (!IsCreated()) return;
  std::string markup = "<Page>";
  WriteMarkup(markup);
  markup.append("</Page>");
  SetMarkupText(markup);
}
