#include "console/shell/about_dialog.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/console_version.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/values/language_data_provider.h"
#include "platform/os/resources.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/picture.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// Texts are placeholders: the dialog sets them from the console's language.
constexpr const char* kTemplate = R"(<dialogs>
  <dialog id="102" width="266" height="240" font="MS Shell Dlg" size="8" caption="About">
    <control type="picture" id="33910" x="0" y="0" width="266" height="54"/>
    <control type="static" id="1241" x="7" y="60" width="252" height="8"/>
    <control type="static" id="1229" x="7" y="71" width="252" height="8"/>
    <control type="static" id="33911" x="7" y="82" width="252" height="16"/>
    <control type="static" id="1240" x="7" y="102" width="252" height="8"/>
    <control type="listview" id="1239" x="7" y="113" width="252" height="98" style="tabstop fullrowselect border"/>
    <control type="static" id="33912" x="7" y="216" width="252" height="2" style="etchedline"/>
    <control type="button" id="1" text="OK" x="209" y="222" width="50" height="14" style="tabstop default"/>
  </dialog>
</dialogs>)";

// The console's notice line, which the resource carries beside the banner.
constexpr char kNoticeLine[] = "Copyright (C) 2026 the Lumivane developers. All rights reserved.";

// The banner's own top colour, under the picture where it is drawn stretched.
constexpr ui::Color kBannerGround{0x1B, 0x3A, 0x5C};

constexpr int kNameWidth = 130;
constexpr int kVersionWidth = 70;
constexpr int kDescriptionWidth = 200;

int RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplate, &error)) {
      GetLogManager().LogError(0, "CAboutDlg>>%s", error.c_str());
    }
  });
  return CAboutDlg::kTemplateId;
}

// A plug-in's description in its own language: the plug-in's localiser translates the key it
// registered. A description that is a text rather than a key (as the shipped descriptions
// give theirs) has no translation and is shown as registered, not as the missing-text form
// " * " + key that localisers answer with.
std::string DescriptionOf(IPlugin* plugin, const PluginInfo& info) {
  const std::string& registered = info.GetDescription();
  const ILanguageDataProvider* provider = nullptr;
  if (plugin != nullptr) plugin->GetLanguageDataProvider(&provider);
  if (provider == nullptr) return registered;
  const std::string translated = provider->GetText(registered);
  return translated == " * " + registered ? registered : translated;
}

}  // namespace

CAboutDlg::CAboutDlg(const PluginsManager& plugins, ui::Window* parent)
    : ui::Dialog((RegisterTemplate(), kTemplateId), parent), plugins_(plugins) {}

std::string CAboutDlg::VersionText() {
  std::string text = GetConsoleVersion().fileVersion;
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

bool CAboutDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.GetText("IDS_MENU_ABOUT"));
  if (auto* banner = GetControl<ui::Picture>(kBanner)) {
    const std::optional<std::string_view> bitmap = os::FindProgramResource("PNG", kBannerBitmap);
    if (bitmap) {
      banner->SetImage(std::span(reinterpret_cast<const uint8_t*>(bitmap->data()), bitmap->size()));
      // Across the dialog's whole width, whatever the font makes of its dialog units.
      banner->SetStretched(kBannerGround);
    }
  }
  SetDlgItemText(kProductName, texts.GetText("IDS_APP_NAME_FOR_ABOUT"));
  SetDlgItemText(kVersion, texts.GetText("IDS_VERSION") + "  " + VersionText());
  SetDlgItemText(kNotice, kNoticeLine);
  SetDlgItemText(kPluginsCaption, texts.GetText("IDS_REGISTERED_UI_PLUGINS_CAPTION"));
  FillPlugins();
  return true;
}

void CAboutDlg::FillPlugins() {
  auto* list = GetControl<ui::ListView>(kPluginsList);
  if (list == nullptr) return;
  const LocalizationManager& texts = GetLocalizationManager();
  list->InsertColumn(0, texts.GetText("IDS_PLUGINS_LIST_COLUMN_NAME"), kNameWidth);
  list->InsertColumn(1, texts.GetText("IDS_PLUGINS_LIST_COLUMN_VERSION"), kVersionWidth);
  list->InsertColumn(2, texts.GetText("IDS_PLUGINS_LIST_COLUMN_DESCRIPTION"), kDescriptionWidth);
  for (int index = 0; index < plugins_.GetPluginCount(); ++index) {
    const SharedPtr<PluginInfo> info = plugins_.GetPluginInfo(index);
    if (info.Get() == nullptr || info->GetName() == kUnknownPluginName) continue;
    const int row = list->InsertItem(list->GetItemCount(), info->GetName());
    list->SetItemText(row, 1, info->GetVersion());
    list->SetItemText(row, 2, DescriptionOf(plugins_.GetPlugin(index), *info));
  }
}

void ShowAboutBox(ui::Window* parent) { CAboutDlg(GetPluginsManager(), parent).DoModal(); }
