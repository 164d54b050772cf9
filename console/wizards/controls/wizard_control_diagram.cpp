#include "console/wizards/controls/wizard_control_diagram.h"

#include <memory>

#include "console/model/configuration_manager.h"
#include "console/model/device.h"
#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/markup_static.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/options/options_view.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/devices_list_ex_rows.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/markup/text_metrics.h"
#include "platform/ui/window/geometry.h"

namespace {

constexpr const char* kSizeItems[] = {"fileSize", "freeStorageSize", "totalStorageSize"};
constexpr char kComputerRoot[] = "My Computer";

// The server's figure `name` of a reply, empty unless the call returned 0 and succeeded.
std::string FigureOf(int result, CLVResponse& reply, const char* name) {
  return result == 0 && reply.IsOK() ? reply.GetParam(name) : std::string();
}

}  // namespace

std::string DiagramFolderOfImage(const std::string& file) {
  if (file.empty()) return {};
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (std::string::size_type slash; (slash = file.find('\\', start)) != std::string::npos; start = slash + 1) {
    parts.push_back(file.substr(start, slash - start));
  }
  std::string folder = std::string(kComputerRoot) + "\\";
  // A drive ("C:") is a folder of the computer's root under its letter.
  if (!parts.empty() && parts.front().size() == 2 && parts.front()[1] == ':') {
    folder.append(1, parts.front()[0]).append("\\");
  }
  for (std::size_t i = 1; i < parts.size(); ++i) folder.append(parts[i]).append("\\");
  return folder;
}

WizardControlDiagram::WizardControlDiagram()
    : titles_(new std::vector<std::string>()), sizeParameters_(new std::map<std::string, std::string>()) {}
WizardControlDiagram::WizardControlDiagram(const WizardControlDiagram& other)
    : WizardPageControl(other),
      titles_(other.titles_),
      sizeParameters_(other.sizeParameters_),
      hostParameter_(other.hostParameter_) {}
WizardControlDiagram::~WizardControlDiagram() = default;

bool WizardControlDiagram::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  titles_ = SharedPtr<std::vector<std::string>>(new std::vector<std::string>());
  sizeParameters_ = SharedPtr<std::map<std::string, std::string>>(new std::map<std::string, std::string>());
  hostParameter_ = element.GetAttribute("hostName", "");
  const xml::XmlElement items = FirstChildNamed(element, "diagramItems", false);
  for (const char* kind : kSizeItems) {
    ForEachChildNamed(items, kind, false, [&](const xml::XmlElement& item) {
      const std::string parameter = item.GetAttribute("value", "");
      if (!EqualsIgnoringCase(parameter, "none")) (*sizeParameters_)[kind] = parameter;
      titles_->push_back(item.GetText());
    });
  }
  return true;
}

bool WizardControlDiagram::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild("diagram").IsValid();
}

bool WizardControlDiagram::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto markup = std::make_unique<MarkupStatic>();
  const int id = AllocateRoutedWindowId(*this, kDiagramBaseId, kLastDiagramId, markup.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  const WizardPageControlPosition& position = GetPosition();
  const int x = position.x >= 1 ? position.x : context->x();
  int y = position.y >= 1 ? position.y : context->y();
  const int width = position.width != -2 ? position.width : context->GetAvailableWidth();
  const int height = position.height != -1 ? position.height : kDefaultHeight;
  int captionHeight = 0;
  const int spacing = LayoutMetric(*context, WizardMetric::kSmallVerticalGap);
  if (!GetCaption().empty()) {
    captionHeight = ui::markup::MeasureText(ui::StripMnemonics(GetCaption()), ui::markup::FontSpec(), width).height;
    auto caption = std::make_unique<ui::StaticText>();
    WizardPageTemplate* page = GetPage();
    const int captionId = page != nullptr ? page->AllocateCaptionId(id, caption.get()) : 0;
    caption->Create(context->GetParent(), captionId, GetCaption(), ui::Rect::FromSize(x, y, width, captionHeight));
    SetCaptionWindow(std::move(caption), captionId);
    y += captionHeight + spacing;
  }
  markup->Create(context->GetParent(), id, ui::Rect::FromSize(x, y, width, height));
  markup_ = markup.get();
  SetControlWindow(std::move(markup), id);
  const int advance = (captionHeight > 0 ? captionHeight + spacing : spacing) + height;
  AdvancePastControl(*context, position, width, advance);
  SetRendered();
  return true;
}

bool WizardControlDiagram::HandleEvent(int code) {
  if (code == kRefreshEvent) ShowValue();
  if (code == kDoRefreshEvent) LoadSizes();
  return WizardPageControl::HandleEvent(code);
}

void WizardControlDiagram::SetValue(const std::string& text) {
  growth_ = 0;
  if (EqualsIgnoringCase(text, "m")) return;
  growth_ = StrToUInt64(text);
  ShowValue();
  WizardPageControl::SetValue(text);
}

void WizardControlDiagram::ShowValue() {
  if (GetPage() != nullptr && markup_ != nullptr && markup_->IsCreated()) UpdateDiagram();
}

void WizardControlDiagram::UpdateDiagram() { BuildMarkup(sizes_.Grown(growth_)); }

std::string WizardControlDiagram::Title() const {
  const WizardExecutionContext* context = GetExecutionContext();
  if (titles_->empty() || context == nullptr) return {};
  std::string title = context->GetLanguageDataProvider()->GetText(titles_->front());
  if (!hostParameter_.empty() && !title.empty()) {
    const std::string host = context->GetParameterValue(hostParameter_);
    if (!host.empty()) title += " (" + host + ")";
  }
  return title;
}

void WizardControlDiagram::BuildMarkup(const StorageDiagramSizes& sizes) {
  markupText_ = BuildStorageDiagramMarkup(GetConfigurationManager().GetViewOptions().GetFontName(), Title(), sizes);
  if (markup_ != nullptr && markup_->IsCreated()) markup_->SetMarkupText(markupText_);
}

void WizardControlDiagram::LoadSizes() {
  WizardExecutionContext* context = GetExecutionContext();
  bool anyValue = false;
  if (context != nullptr) {
    for (const auto& [kind, parameter] : *sizeParameters_) {
      const std::string text = context->GetParameterValue(parameter);
      anyValue = anyValue || !text.empty();
      const uint64_t bytes = StrToUInt64(text);
      if (kind == "fileSize") sizes_.image = bytes;
      if (kind == "freeStorageSize") sizes_.free = bytes;
      if (kind == "totalStorageSize") sizes_.total = bytes;
    }
  }
  if (!anyValue) FetchSizes();
  BuildMarkup(sizes_);
}

void WizardControlDiagram::FetchSizes() {
  sizes_.image = 0;
  WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr || context->GetDevice().Get() == nullptr) return;
  const HostID server = context->GetHostID();
  const Device& device = *context->GetDevice();
  const std::string folder = DiagramFolderOfImage(device.GetParameter("file"));
  std::string freeSpace;
  std::string diskSize;
  if (!folder.empty()) {
    CLVResponse reply;
    freeSpace = FigureOf(LumivaneFacade::GetFreeSpace(server, &reply, folder, 0), reply, "FreeSpace");
    reply.Reset();
    diskSize = FigureOf(LumivaneFacade::GetDiskSize(server, &reply, folder, 0), reply, "DiskSize");
  }
  sizes_.image = DeviceImageBytes(device);
  if (!freeSpace.empty()) sizes_.free = StrToUInt64(freeSpace);
  if (!diskSize.empty()) sizes_.total = StrToUInt64(diskSize);
}
