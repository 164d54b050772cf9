/*
 * Shows one address and port for editing and hands back the edited values. The constructor copies
 * them in, OnInitDialog puts them into the controls, and OnOK reads them back, so the getters
 * return the original values until OK.
 */
#include "console/dialogs/server/interface_parameters_dialog.h"

#include <utility>

#include "console/dialogs/server/dialog_text.h"
#include "console/dialogs/server/server_dialog_templates.h"

namespace {

constexpr int kInterfaceGroupBox = 1131;
constexpr int kInterfaceAddressLabel = 1133;
constexpr int kInterfacePortLabel = 1135;

}  // namespace

// The comma expression registers the templates before the base class receives kTemplateId.
InterfaceParametersDialog::InterfaceParametersDialog(const HostID& server, const WWTIPAddress& address,
                                                     const ZIZPortNumber& port, std::string captionKey,
                                                     ui::Window* parent)
    : ui::Dialog((RegisterServerDialogTemplates(), kTemplateId), parent),
      address_(address),
      port_(port),
      server_(server),
      captionKey_(std::move(captionKey)) {}

InterfaceParametersDialog::~InterfaceParametersDialog() = default;

bool InterfaceParametersDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  LoadValues();
  Localize();
  return true;
}

void InterfaceParametersDialog::LoadValues() {
  SetDlgItemText(kAddressControl, address_.GetValueText());
  SetDlgItemText(kPortEdit, port_.GetValueText());
}

void InterfaceParametersDialog::Localize() {
  // DialogText takes a C string here, hence c_str() on the stored key.
  SetText(DialogText(captionKey_.c_str()));
  SetDlgItemText(kInterfaceGroupBox, DialogText("IDS_DLG_EDIT_SRV_INTERFACE_GRP_INTERFACE"));
  SetDlgItemText(kInterfaceAddressLabel, DialogText("IDS_DLG_EDIT_SRV_INTERFACE_ADDRESS"));
  SetDlgItemText(kInterfacePortLabel, DialogText("IDS_DLG_EDIT_SRV_INTERFACE_PORT"));
  SetDlgItemText(ui::id::kOk, DialogText("IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_OK"));
  SetDlgItemText(ui::id::kCancel, DialogText("IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_CANCEL"));
}

// The controls are read before the base OnOK ends the dialog. Cancel does not come through here,
// so it leaves address_ and port_ as they were handed in.
void InterfaceParametersDialog::OnOK() {
  address_ = WWTIPAddress(GetDlgItemText(kAddressControl));
  port_.SetFromText(GetDlgItemText(kPortEdit));
  ui::Dialog::OnOK();
}
