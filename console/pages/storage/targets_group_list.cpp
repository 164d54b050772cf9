#include "console/pages/storage/targets_group_list.h"

#include "console/model/configuration_manager.h"
#include "console/model/target.h"
#include "console/services/options/options_view.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

namespace {
constexpr int kRecordTextWidth = 700;
}  // namespace

TargetsGroupListRecord::TargetsGroupListRecord(const SharedPtr<Target>& target, uint32_t icon)
    : alias_(ui::markup::EscapeText(target->GetAlias())),
      name_(ui::markup::EscapeText(target->GetName())),
      target_(target),
      icon_(icon) {
  AddItem(target->GetName()).icon = icon;
}

void TargetsGroupListRecord::BuildMarkup() {
  if (target_.Get() == nullptr) return;
  const std::string font = ui::markup::EscapeText(GetConfigurationManager().GetViewOptions().GetFontName());
  std::string markup = FormatText("<StackPanel MinHeight='19' TextBlock.FontFamily='%s'>", font.c_str());
  markup.append("<Grid>");
  markup.append("<Grid.ColumnDefinitions>");
  markup.append(FormatText("<ColumnDefinition Width='%i'/>", kRecordTextWidth));
  markup.append("</Grid.ColumnDefinitions>");
  markup.append("<Grid.RowDefinitions>");
  markup.append("<RowDefinition Height='Auto' />");
  markup.append("</Grid.RowDefinitions>");
  markup.append("<StackPanel Grid.Column='0'>");
  markup.append(FormatText("<TextBlock Margin='5, 0, 0, 0' VerticalAlignment='Top' HorizontalAlignment='Left' "
                           "FontSize='14' TextWrapping='Wrap'>%s</TextBlock>",
                           alias_.c_str()));
  markup.append(FormatText("<TextBlock Margin='5, 0, 0, 0' VerticalAlignment='Top' HorizontalAlignment='Left' "
                           "FontSize='12' Foreground='#a1a1a1' TextWrapping='Wrap'>%s</TextBlock>",
                           name_.c_str()));
  markup.append("</StackPanel>");
  markup.append("</Grid>");
  markup.append("</StackPanel>");
  GetItem(0)->markup = markup;
  GetItem(0)->icon = icon_;
}

SharedPtr<Target> TargetsListCtrl::TargetOfRow(int row) const {
  const ui::ReportRow* shown = GetRow(row);
  const auto* record = shown != nullptr ? dynamic_cast<const TargetsGroupListRecord*>(shown->record) : nullptr;
  return record != nullptr ? record->GetTarget() : SharedPtr<Target>();
}
