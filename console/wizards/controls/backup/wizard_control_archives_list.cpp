/*
 * Fills an archives list on a wizard page from the console's model and turns the selected row into
 * the control's value and exported parameters. Placement creates the list and the check box;
 * entering the page forward then finds the server and machine, fills the list, selects a row and
 * stores it. After that a click on the check box refills the list, and the list's selection events
 * store the new choice.
 */
#include "console/wizards/controls/backup/wizard_control_archives_list.h"

#include <memory>

#include "console/backup/console/views/archives_list_ctrl.h"
#include "console/backup/model/archive.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/pages/controls/control_render_context.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/check_box.h"

WizardControlArchivesList::WizardControlArchivesList() = default;
// Of this class's own fields only the parameter name is copied. Server, machine key, selection and
// check box start empty, to be filled by the copy's own placement and page entry.
WizardControlArchivesList::WizardControlArchivesList(const WizardControlArchivesList& other)
    : WizardControlList(other), IConsoleControlsViewController(), backupServerParameter_(other.backupServerParameter_) {}
WizardControlArchivesList::~WizardControlArchivesList() = default;

bool WizardControlArchivesList::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  backupServerParameter_ = element.GetAttribute("backupServer", "");
  return WizardControlList::Load(element);
}

ArchivesListCtrl* WizardControlArchivesList::GetArchivesList() const {
  return static_cast<ArchivesListCtrl*>(GetControlWindow());
}

bool WizardControlArchivesList::PlaceOnPage(ControlRenderContext* context) {
  // A second call, or one without a parent window, creates nothing and still counts as success.
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto list = std::make_unique<ArchivesListCtrl>();
  PlaceBelowCaption place;
  if (PlaceBelowItsCaption(*context, list.get(), kListBaseId, kLastListId, place) &&
      list->Create(context->GetParent(), place.id, place.rect)) {
    // Its selection changes reach the control; it offers no menu of its own on a wizard page.
    list->SetController(this);
    SetControlWindow(std::move(list), place.id);
    AdvancePastControl(*context, GetPosition(), place.rect.Width(), place.advance);
  }
  // Set even when the list could not be created, so placement is not tried again; the methods
  // below therefore check for a missing or uncreated list.
  SetRendered();
  checkBox_ = PlaceCheckBox(*context, GetLocalizationManager().GetText("IDS_WIZARD_CHECKBOX_SHOW_ALL_ARCHIVE"),
                            checkBoxId_);
  return true;
}

void WizardControlArchivesList::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  const std::string address =
      context->GetParameterValue(backupServerParameter_.empty() ? WizardExecutionContext::kHostId : backupServerParameter_);
  server_ = GetBackupServersStorage().FindServerByAddress(address);
  const std::string machine = context->GetParameterValue("MachineGUID");
  const std::size_t hash = machine.find('#');
  machineGUID_ = hash != std::string::npos ? machine.substr(0, hash) : std::string();
  showAll_ = checkBox_ != nullptr && checkBox_->IsCreated() && checkBox_->GetCheck() == 1;
  if (server_.Get() == nullptr) return;
  ShowArchives();
  // Selects among the rows just listed, so it has to follow the fill; storing comes last because
  // it reads that selection.
  LoadFromContext();
  StoreWindowValue();
}

// Needs a server. The result has one bit per archive format; an unknown machine allows all
// formats, and a host type other than the two named allows none.
uint32_t WizardControlArchivesList::FormatMask() const {
  const SharedPtr<VirtualHostInfo> machine = server_->FindVirtualMachine(machineGUID_);
  if (machine.Get() == nullptr) return ArchivesListCtrl::kAllFormats;
  switch (machine->GetHostType()) {
    case PARAM_OSQ_CLIENT_VHOST_INFO::kHostHyperV: return 1u << Archive::kFormatVhd;
    case PARAM_OSQ_CLIENT_VHOST_INFO::kHostEsxVersioned: return 1u << Archive::kFormatVmdk;
    default: return 0;
  }
}

void WizardControlArchivesList::ShowArchives() {
  ArchivesListCtrl* list = GetArchivesList();
  if (list == nullptr || !list->IsCreated() || server_.Get() == nullptr) return;
  // Must precede the clearing below, so that SelectArchive() at the end can choose the same
  // archive again if it is still listed.
  list->RememberSelection();
  const SnapinsStorage& items = GetSnapinsStorage();
  if (showAll_) {
    list->Clear(false);
    if (const SharedPtr<StoragePoolInfo> pool = server_->GetStoragePool(0); pool.Get() != nullptr) {
      list->ShowArchives(items.CreateStoragePoolItem(pool, server_->GetHostID(), SnapinItem::kArchivesList), true,
                         true, ArchivesListCtrl::kAllKinds, FormatMask());
    }
  } else {
    list->Clear(true);
    if (const SharedPtr<VirtualHostInfo> machine = server_->FindVirtualMachine(machineGUID_); machine.Get() != nullptr) {
      list->ShowArchives(items.CreateMachineItem(server_, machine), true, true, ArchivesListCtrl::kAllKinds);
    }
  }
  list->SelectArchive();
}

bool WizardControlArchivesList::HandleCommand(int code, int windowId) {
  if (WizardControlList::HandleCommand(code, windowId)) return true;
  // An id of 0 means that no check box was placed.
  if (code != kWizardEventValueChanged || checkBoxId_ == 0 || windowId != checkBoxId_) return false;
  showAll_ = checkBox_ != nullptr && checkBox_->GetCheck() == 1;
  ShowArchives();
  return false;
}

void WizardControlArchivesList::LoadFromContext() {
  ArchivesListCtrl* list = GetArchivesList();
  if (list == nullptr || !list->IsCreated()) return;
  // The parameter only decides whether the earlier choice is restored; its text is not matched
  // against the rows.
  if (!BoundParameterValue().empty() && selected_.Get() != nullptr) {
    list->SelectArchive(selected_);
  } else {
    list->SelectFirstRow();
  }
}

void WizardControlArchivesList::StoreWindowValue() {
  const ArchivesListCtrl* list = GetArchivesList();
  if (list == nullptr || !list->IsCreated()) return;
  selected_ = list->GetSelectedArchive();
  if (selected_.Get() == nullptr) {
    Value().SetValue("");
    return;
  }
  const std::string value =
      GetFromColumn() == kMachineKeyColumn ? selected_->GetFieldValue("SNAPIN_FIELD_ARCHIVE_MACHINE_GUID") : std::string();
  // Two archives of one machine share a key, so moving between them leaves the value alone. The
  // exports are still written, since their fields can differ.
  if (value != Value().GetText()) Value().SetValue(value);
  WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr) return;
  for (const SharedPtr<ColumnExportValueDescriptor>& exported : *GetExportValues()) {
    context->SetParameterValue(exported->exportedFieldName, selected_->GetFieldValue(exported->columnName));
  }
}

void WizardControlArchivesList::OnControlEvent(int code, const SharedPtr<SnapinItem>&) {
  if (code == kSelectionChanged) StoreWindowValue();
}
