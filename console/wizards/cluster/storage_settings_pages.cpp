/*
 * Collects the alias, size and provisioning of a new storage. Each page fills its controls in
 * OnInitDialog, sets the wizard's buttons in OnSetActive and writes to the controller in
 * OnWizardNext alone, so a refused page leaves the controller's values as they were. Aliases are
 * checked against the servers twice: to suggest a free one, and again on Next, because the user
 * may have typed another. Sizes are handed on in megabytes whatever unit was picked.
 */
#include "console/wizards/cluster/storage_settings_pages.h"

#include <cctype>
#include <limits>

#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/shell/waits/generate_alias_dlg.h"
#include "console/wizards/cluster/cluster_templates.h"
#include "console/wizards/cluster/clustered_storage_controller.h"
#include "console/wizards/cluster/storage_alias_check.h"
#include "console/wizards/cluster/storage_paths.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/controls/spin.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace {

constexpr int64_t kMegabytesPerGigabyte = 1024;
constexpr int64_t kMegabytesPerTerabyte = 1024 * 1024;

// Tells a lost server from a probe that failed with the servers still connected. A null cluster
// and null nodes do not count as disconnected.
bool AllNodesConnected(const SharedPtr<Cluster>& cluster) {
  if (cluster.Get() == nullptr) return true;
  for (unsigned i = 0; i < cluster->GetNodeCount(); ++i) {
    const SharedPtr<Connection> node = cluster->GetNode(i);
    if (node.Get() != nullptr && node->GetState() != Connection::kConnected) return false;
  }
  return true;
}

}  // namespace

WizardPageStorageName::WizardPageStorageName()
    : ClusteredStoragePage(cluster_template::kStorageName, "IDS_WIZARD_CREATE_CLUSTERED_STORAGE_SETTINGS_PAGE_HEADER") {}

bool WizardPageStorageName::OnInitDialog() {
  if (!ClusteredStoragePage::OnInitDialog()) return false;
  SetDlgItemText(cluster_id::kSize, "1");
  if (auto* unit = GetControl<ui::ComboBox>(cluster_id::kUnit)) {
    // The order matters: SetCurSel(1) below picks the second entry, GB, so the page opens at 1 GB,
    // which is 1024 MB.
    for (const char* key : {"IDS_TYPE_PRESENTATION_MB", "IDS_TYPE_PRESENTATION_GB", "IDS_TYPE_PRESENTATION_TB"}) {
      unit->AddString(Text(key));
    }
    unit->SetCurSel(1);
  }
  if (auto* spin = GetControl<ui::Spin>(cluster_id::kSizeSpin)) {
    spin->SetBuddy(GetDlgItem(cluster_id::kSize));
    spin->SetRange(1, kMaxSize);
  }
  if (auto* size = GetControl<ui::Edit>(cluster_id::kSize)) size->SetLimitText(kMaxSizeDigits);
  const SharedPtr<Cluster> cluster = Controller().GetCluster();
  // The lambda holds its own copy of the SharedPtr, so the cluster stays alive while the generator
  // tries names.
  GenerateAliasDlg generator([cluster](const std::string& name,
                                       bool* failed) { return IsStorageAliasUsed(cluster, name, failed); },
                             kAliasBase, Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGE_INITIALIZING"), "", this);
  generator.SetEndsByItself(true);
  generator.DoModal();
  // If the search failed no alias is suggested, and the user has to type one; OnWizardNext checks
  // it either way.
  if (!generator.HasFailed()) SetDlgItemText(cluster_id::kAlias, generator.GetAlias());
  return true;
}

bool WizardPageStorageName::OnSetActive() {
  Activate(ui::pswizb::kNext, kClusteredStorageTitle);
  return ClusteredStoragePage::OnSetActive();
}

// Reads blanks, one optional sign, then digits. "2" in GB gives 2048, "12abc" in MB gives 12 and
// "-3" in GB gives -3072. Text without digits gives 0, not nothing, so the caller has to refuse
// values below 1 itself.
std::optional<int64_t> WizardPageStorageName::SizeInMegabytes(const std::string& number, const std::string& unit) {
  size_t at = 0;
  while (at < number.size() && (number[at] == ' ' || number[at] == '\t')) ++at;
  const bool negative = at < number.size() && number[at] == '-';
  if (at < number.size() && (number[at] == '-' || number[at] == '+')) ++at;
  int64_t value = 0;
  for (; at < number.size() && std::isdigit(static_cast<unsigned char>(number[at])) != 0; ++at) {
    // Tested before the multiplication, because signed overflow is undefined: up to this bound,
    // value * 10 + 9 still fits.
    if (value > (std::numeric_limits<int64_t>::max() - 9) / 10) return std::nullopt;
    value = value * 10 + (number[at] - '0');
  }
  if (negative) value = -value;
  int64_t factor = 1;
  // The unit is matched by its localised text, the same strings that OnInitDialog puts in the box;
  // an empty unit falls through to MB.
  if (unit == Text("IDS_TYPE_PRESENTATION_GB")) {
    factor = kMegabytesPerGigabyte;
  } else if (unit == Text("IDS_TYPE_PRESENTATION_TB")) {
    factor = kMegabytesPerTerabyte;
  }
  // Dividing the limits by the factor checks the range without forming a product that could
  // overflow. In TB the largest number accepted is 8796093022207.
  if (value > std::numeric_limits<int64_t>::max() / factor || value < std::numeric_limits<int64_t>::min() / factor) {
    return std::nullopt;
  }
  return value * factor;
}

// Goes from the cheap check to the one that asks the servers, then to the size. The controller is
// written to only once all of them have passed.
int WizardPageStorageName::OnWizardNext() {
  const std::string alias = ItemText(cluster_id::kAlias);
  if (alias.empty()) return Refuse(Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGE_ERR_MSG_ALIAS_IS_EMPTY"));
  bool failed = false;
  if (IsStorageAliasUsed(Controller().GetCluster(), alias, &failed)) {
    Refuse(Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGE_ERR_ALIAS_ALREADY_USED"));
    // Selects the whole alias, so that typing replaces it.
    if (auto* edit = GetControl<ui::Edit>(cluster_id::kAlias)) edit->SetSel(0, -1);
    return -1;
  }
  // With `failed` set, the "not in use" answer proves nothing, so the page must stay even though
  // no clash was found.
  if (failed) {
    // A server lost on the way has had the console's own box; a probe the control wire could
    // not carry (a pool folder it refuses) has had none.
    if (AllNodesConnected(Controller().GetCluster())) {
      return Refuse("The alias cannot be checked: a server could not be asked whether its storage files exist. "
                    "Check the servers' storage pool folders.");
    }
    return -1;
  }
  // An alias of blanks alone leaves no name to make files and targets from.
  if (StorageNameOf(alias).empty()) return Refuse(Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGE_ERR_MSG_ALIAS_IS_EMPTY"));
  const auto* unit = GetControl<ui::ComboBox>(cluster_id::kUnit);
  const std::optional<int64_t> size = SizeInMegabytes(ItemText(cluster_id::kSize), unit != nullptr ? unit->GetText() : "");
  // No storage of no size is made on any server.
  if (!size || *size < 1) return Refuse(Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGE_ERR_MSG_SIZE_IS_ZERO"));
  // The alias is stored as typed; StorageNameOf served above only to test that a name can be made
  // from it.
  Controller().SetStorageName(alias);
  Controller().SetStorageSize(*size);
  return 0;
}

WizardPageStorageOptions::WizardPageStorageOptions()
    : ClusteredStoragePage(cluster_template::kStorageOptions, "IDS_WIZARD_CREATE_CLUSTERED_STORAGE_OPTIONS_PAGE_HEADER") {}

bool WizardPageStorageOptions::OnInitDialog() {
  if (!ClusteredStoragePage::OnInitDialog()) return false;
  SetDlgItemText(cluster_id::kThick, Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGE_OPTIONS_PAGE_THICK_PROV_RADIO"));
  SetDlgItemText(cluster_id::kThin, Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGE_OPTIONS_PAGE_THIN_PROV_RADIO"));
  SetDlgItemText(cluster_id::kDeduplication, Text("IDS_WIZARD_CREATE_CLUSTERED_STORAGE_OPTIONS_PAGE_DEDUP_DATA"));
  CheckRadioButton(cluster_id::kThick, cluster_id::kThin, cluster_id::kThick);
  // Must follow the radio setting, which it reads: with thick chosen, deduplication starts cleared
  // and disabled.
  UpdateDeduplication();
  return true;
}

// Sets the box from the provisioning kind and overwrites what the user had there: clicking thin
// again after clearing deduplication ticks it once more.
void WizardPageStorageOptions::UpdateDeduplication() {
  const bool thin = IsDlgButtonChecked(cluster_id::kThin) != 0;
  CheckDlgButton(cluster_id::kDeduplication, thin ? 1 : 0);
  EnableDlgItem(cluster_id::kDeduplication, thin);
}

bool WizardPageStorageOptions::OnCommand(int id, int code, ui::Window* control) {
  if ((id == cluster_id::kThick || id == cluster_id::kThin) && code == ui::cmd::kButtonClicked) {
    UpdateDeduplication();
    return true;
  }
  return ClusteredStoragePage::OnCommand(id, code, control);
}

bool WizardPageStorageOptions::OnSetActive() {
  Activate(ui::pswizb::kBack | ui::pswizb::kNext, kClusteredStorageTitle);
  return ClusteredStoragePage::OnSetActive();
}

int WizardPageStorageOptions::OnWizardNext() {
  Controller().SetThickProvisioning(IsDlgButtonChecked(cluster_id::kThick) != 0);
  // Reading the box alone is enough: UpdateDeduplication clears and disables it under thick
  // provisioning, so thick with deduplication is not passed on.
  Controller().SetDeduplication(IsDlgButtonChecked(cluster_id::kDeduplication) != 0);
  return 0;
}
