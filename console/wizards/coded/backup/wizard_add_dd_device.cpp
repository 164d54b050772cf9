#include "console/wizards/coded/backup/wizard_add_dd_device.h"

#include <utility>

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/device.h"
#include "console/model/lumivane_product_info.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/server_product.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_step_result.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"

WizardAddDDDevice::WizardAddDDDevice(const SharedPtr<WizardAddDeviceSettings>& settings)
    : CodedWizardSheet(settings, true),
      summary_(coded_wizard_template::kSummary),
      finish_(coded_wizard_template::kFinish),
      settings_(settings) {
  WizardExecutionContext& context = *GetExecutionContext();
  context.SetDevice(SharedPtr<Device>(), false);
  ShowProductHeader(*this, TakeSettings());
  const LocalizationManager& texts = GetLocalizationManager();
  title_ = texts.GetText("IDS_WIZARD_ADD_TARGET_TITLE");
  host_.AttachToWizard(this, title_, texts.GetText("IDS_DD_SERVER_HOST_SETTINGS_HEADER"),
                       texts.GetText("IDS_DD_SERVER_HOST_SETTINGS_SUB_HEADER"));
  AddPage(&host_);
  summary_.AttachToWizard(this, title_);
  finish_.AttachToWizard(this, title_);
  error_page().AttachToWizard(this, title_);
  context.SetPlugin(GetPluginsManager().FindPluginByModuleID(kDeduplicationPluginModuleId));
  context.SetRunWizardName(kRunWizardName);
  ResolveNextStep(kBuildPages);
}

WizardAddDDDevice::~WizardAddDDDevice() {
  LogOffOwnConnection();
  // The backup plug-in built the pages behind the host page; the sheet's plug-in is the
  // deduplication plug-in, which the machinery lets go.
  if (IPlugin* pages = GetPluginsManager().FindPluginByModuleID(kBackupPluginModuleId)) {
    IPluginGenericExtension* extension = nullptr;
    pages->GetGenericExtension(&extension);
    if (extension != nullptr) extension->ReleasePages();
  }
  Teardown();
}

void WizardAddDDDevice::LogOffOwnConnection() {
  WizardExecutionContext& context = *GetExecutionContext();
  if (!ParseBool(context.GetParameterValue("needDisconnect"), false)) return;
  context.SetParameterValue("needDisconnect", "false");
  CLVResponse reply;
  LumivaneFacade::Logoff(HostID(context.GetParameterValue("hostName"), context.GetParameterValue("port")), &reply);
}

HostID WizardAddDDDevice::GetServerHostID() { return GetExecutionContext()->GetHostID(); }

SharedPtr<Device> WizardAddDDDevice::GetDevice() { return GetExecutionContext()->GetDevice(); }

int WizardAddDDDevice::ResolveNextStep(int step) {
  switch (step) {
    case kFinishPage:
      return coded_wizard_template::kFinish;
    case WizardStepResult::kErrorPage:
      return coded_wizard_template::kError;
    case kBuildPages:
      BuildPages();
      return 0;
    default:
      return -1;
  }
}

void WizardAddDDDevice::BuildPages() {
  WizardExecutionContext& context = *GetExecutionContext();
  const std::string wizardName = settings_.Get() != nullptr ? settings_->wizardName : std::string();
  if (IPlugin* plugin = GetPluginsManager().FindPluginByModuleID(kBackupPluginModuleId)) {
    WizardPagesRegistrator pages;
    if (plugin->RegisterWizardPages(wizardName, &context, &pages, nullptr) == 0) {
      for (IWizardPage* page : pages.GetPages()) {
        if (page == nullptr) continue;
        // The plug-in's pages keep their own titles.
        WizardPageTemplate* propertyPage = page->GetPropertyPage();
        propertyPage->AttachToWizard(this, propertyPage->GetTitle());
        AddPage(page);
      }
    }
    std::pair<std::string, std::string> info;
    if (plugin->GetWizardInfo(wizardName, info) == 0 && !info.second.empty()) {
      for (IWizardPage* page : {static_cast<IWizardPage*>(&host_), static_cast<IWizardPage*>(&summary_),
                                static_cast<IWizardPage*>(&error_page()), static_cast<IWizardPage*>(&finish_)}) {
        page->SetHelpTopic(info.second);
      }
    }
  }
  AddPage(&summary_);
  AddPage(&finish_);
  AddPage(&error_page());
  context.ApplyInitialParameters();
}
