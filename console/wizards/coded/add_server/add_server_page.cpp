/*
 * Gives the add-server pages their shared steps: construction registers the templates and sets the
 * header, Activate dresses the sheet, and Admit decides what follows a successful connection.
 * Activate with a title and Admit read the wizard state, so SetState has to run before them.
 */
#include "console/wizards/coded/add_server/add_server_page.h"

#include "console/model/cluster.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/coded/add_server/add_server_templates.h"
#include "console/wizards/coded/add_server/add_server_wizard_state.h"
#include "console/wizards/coded/add_server/server_admission.h"
#include "platform/ui/wizard/property_sheet.h"

AddServerPage::AddServerPage(int templateId, const char* headerKey) : CLVPropertyPage(templateId) {
  RegisterAddServerTemplates();
  SetHeaderTitle(Text(headerKey));
  SetFlags(flags() | ui::psp::kUseHeaderTitle);
}

std::string AddServerPage::Text(const char* key) { return GetLocalizationManager().GetText(key); }

// A control that does not exist reads as an empty string, just like an empty one.
std::string AddServerPage::ItemText(int id) const {
  const ui::Window* item = GetDlgItem(id);
  return item != nullptr ? item->GetText() : std::string();
}

int AddServerPage::Refuse(const std::string& text) {
  GetNotificationManager().ShowError("", text, nullptr);
  return -1;
}

void AddServerPage::Activate(uint32_t buttons, bool title) {
  ui::PropertySheet* sheet = GetSheet();
  if (sheet == nullptr) return;
  sheet->SetWizardButtons(buttons);
  sheet->SetButtonText(ui::pswizb::kCancel, Text("IDS_WIZARD_CANCEL_BUTTON_CAPTION"));
  if ((buttons & ui::pswizb::kFinish) == 0) {
    sheet->SetButtonText(ui::pswizb::kNext, Text("IDS_WIZARD_NEXT_BUTTON_CAPTION"));
  }
  // The sheet shows the active page's title: a page that sets none keeps the one shown.
  std::string shown = sheet->GetText();
  // With a cluster "east" the title is "Add Server to east"; with no cluster it ends after the
  // space.
  if (title) {
    const SharedPtr<Cluster> cluster = State().GetCluster();
    shown = Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_TITLE") + " " +
            (cluster.Get() != nullptr ? cluster->GetName() : std::string());
  }
  SetTitle(shown);
  SetFlags(flags() | ui::psp::kUseTitle);
}

AddServerPage::Admission AddServerPage::Admit(const SharedPtr<Connection>& connection) {
  // False here means either no cluster or one with nodes, so the null check below is still needed;
  // that case is refused without a message.
  if (State().IsClusterEmpty()) return Admission::kChooseNetworks;
  const SharedPtr<Cluster> cluster = State().GetCluster();
  if (cluster.Get() == nullptr) return Admission::kRefused;
  std::string missing;
  if (!CheckServerNetworks(connection, cluster, missing)) {
    Refuse(MissingNetworksText(missing, *cluster));
    return Admission::kRefused;
  }
  // The node joins the cluster object at once, not when the wizard finishes.
  cluster->AddNode(connection);
  return Admission::kAdded;
}
