#include "console/wizards/controls/wizard_control_label.h"

#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/markup_static.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_icons.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/text/format_text.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/images/named_pictures.h"
#include "platform/ui/markup/text_metrics.h"
#include "platform/ui/window/geometry.h"

namespace {

int ImageKindOf(const std::string& type) {
  static constexpr struct {
    const char* name;
    int kind;
  } kKinds[] = {{"warning", WizardControlLabel::kWarning},
                {"error", WizardControlLabel::kError},
                {"lock", WizardControlLabel::kLock},
                {"info", WizardControlLabel::kInfo},
                {"custom", WizardControlLabel::kCustom}};
  for (const auto& entry : kKinds) {
    if (EqualsIgnoringCase(type, entry.name)) return entry.kind;
  }
  return WizardControlLabel::kNoImage;
}

// The console icon of each built-in kind, in kind order from warning.
constexpr const char* kKindIconNames[] = {"warning", "error", "lock", "info"};

}  // namespace

WizardControlLabel::WizardControlLabel() = default;
WizardControlLabel::WizardControlLabel(const WizardControlLabel& other)
    : WizardPageControl(other),
      imageKind_(other.imageKind_),
      imageWidth_(other.imageWidth_),
      imageHeight_(other.imageHeight_),
      multiLine_(other.multiLine_),
      formatter_(other.formatter_),
      customImage_(other.customImage_),
      text_(other.text_) {}
WizardControlLabel::~WizardControlLabel() = default;

bool WizardControlLabel::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  multiLine_ = element.GetAttributeBool("multiLine", false);
  const xml::XmlElement image = FirstChildNamed(element, "image", false);
  if (image.IsValid()) {
    imageKind_ = ImageKindOf(image.GetAttribute("type", ""));
    customImage_ = image.GetText();
  }
  const xml::XmlElement format = FirstChildNamed(element, "format", false);
  if (format.IsValid()) formatter_.Load(format);
  return true;
}

bool WizardControlLabel::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild("label").IsValid();
}

void WizardControlLabel::Localize(const ILanguageDataProvider* provider) {
  WizardPageControl::Localize(provider);
  text_ = GetCaption();
}

std::string WizardControlLabel::ImageMarkup() const {
  if (imageKind_ == kCustom) {
    return FormatText("<Page><StackPanel Orientation='Horizontal' Background='Transparent'>"
                      "<Image Source='res://\"%s\"' VerticalAlignment='Center'/></StackPanel></Page>",
                      customImage_.c_str());
  }
  return FormatText("<Page><StackPanel Orientation='Horizontal' Background='Transparent'>"
                    "<Image Source='res://#%u' VerticalAlignment='Center'/></StackPanel></Page>",
                    WizardIconResourceId(kKindIconNames[imageKind_ - 1]));
}

bool WizardControlLabel::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto text = std::make_unique<ui::StaticText>();
  WizardPageTemplate* page = GetPage();
  const int id = page != nullptr ? page->AllocateCaptionId(0, text.get()) : 0;
  const WizardPageControlPosition& position = GetPosition();
  // The label's x and y are page coordinates, not offsets.
  int left = position.x >= 1 ? position.x : context->x();
  int top = position.y >= 1 ? position.y : context->y();
  int width = position.width > 0 ? position.width
              : position.width == -2 ? context->GetAvailableWidth()
                                     : 0;
  const int height = position.height > 0   ? position.height
                     : position.height == -1 ? LayoutMetric(*context, WizardMetric::kLabelHeight)
                                             : 0;
  const int textHeight =
      ui::markup::MeasureText(ui::StripMnemonics(text_), ui::markup::FontSpec()).height;
  if (position.verticalAlignment == WizardPageControlPosition::kBottom) {
    top = AddHeld(top, height - textHeight);
  } else if (position.verticalAlignment == WizardPageControlPosition::kCenter) {
    top = AddHeld(top, (height - textHeight) / 2);
  }
  const WizardControlDescriptor& description = GetDescriptor();
  const uint32_t shown = description.visible ? 0 : ui::cs::kHidden;
  if (imageKind_ != kNoImage) {
    // A custom picture found by its resource name gives the window its size; a missing one
    // leaves the 16 by 16 window, whose markup names it.
    if (imageKind_ == kCustom) {
      const ui::Image picture = ui::NamedPicture(customImage_);
      if (!picture.IsNull()) {
        imageWidth_ = picture.size().width;
        imageHeight_ = picture.size().height;
      }
    }
    imageWindow_ = std::make_unique<MarkupStatic>();
    imageWindow_->Create(context->GetParent(), kImageWindowId,
                         ui::Rect::FromSize(left, top, imageWidth_, imageHeight_), shown);
    imageWindow_->SetTransparent(true);
    imageWindow_->SetMarkupText(ImageMarkup());
    left = AddHeld(left, imageWidth_ + kImageGap);
    width = AddHeld(width, -(imageWidth_ + kImageGap));
  }
  text->Create(context->GetParent(), id, text_, ui::Rect::FromSize(left, top, width, height), shown);
  SetControlWindow(std::move(text), id);
  if (position.keepRenderLine) {
    context->NextColumn(AddHeld(width, imageWidth_ + kImageGap));
  } else {
    context->NextLine(height, 0, true);
  }
  SetRendered();
  ShowValue();
  return true;
}

void WizardControlLabel::SetValue(const std::string& text) {
  if (!text.empty() && text.front() == '%') {
    WizardExecutionContext* context = GetExecutionContext();
    const ILanguageDataProvider* texts =
        context != nullptr ? context->GetLanguageDataProvider() : nullptr;
    const ILanguageDataProvider& phrases = texts != nullptr ? *texts : GetLocalizationManager();
    text_ = phrases.GetText(text.substr(1));
  } else {
    text_ = text;
  }
  ShowValue();
  RunEventHandler(kWizardEventValueChanged);
}

bool WizardControlLabel::HandleEvent(int code) {
  if (code == kRefreshEvent) ShowValue();
  return WizardPageControl::HandleEvent(code);
}

void WizardControlLabel::SetVisible(bool show) {
  WizardPageControl::SetVisible(show);
  if (imageWindow_ != nullptr && imageWindow_->IsCreated()) imageWindow_->Show(show);
}

void WizardControlLabel::ShowValue() {
  ui::Window* window = GetControlWindow();
  if (!IsRendered() || window == nullptr || !window->IsCreated()) return;
  window->SetText(formatter_.Format(text_, GetExecutionContext()));
}
