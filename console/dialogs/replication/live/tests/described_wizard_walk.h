// How the live tests fill the mirror description's wizard pages in the add-device wizard's real
// sheet, as a user does: the console's parts and the shipped descriptions those pages need, the
// active described page once it is laid out, its controls by id, a typed value, Next and the
// page it leads to, and the channels page's boxes for a node's synchronisation and heartbeat
// addresses on the network bed. Header only; the test's thread.
#pragma once

#include <gtest/gtest.h>

#include "build_tree_paths.h"

#include <stdexcept>
#include <string>

#include "console/controller/tests/console_for_tests.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/shell/console_images.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/controls/partners/interfaces_list_report.h"
#include "console/wizards/controls/partners/partner_controls.h"
#include "console/wizards/controls/partners/tests/report_box_click.h"
#include "console/wizards/controls/partners/wizard_control_interface_list.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "tests/support/network_bed/network_bed.h"

namespace described_wizard_walk {

// Once a test program: the console's parts for tests, its icons, and the wizards' expression
// functions and partner controls that the described pages use.
inline void SetUpConsoleParts() {
  SetUpConsoleForTests();
  UseConsoleThemeIcons();
  InstallWizardExpressionItems();
  InstallPartnerControls();
}

// The shipped plug-in descriptions (in English) and the product catalogue, read afresh.
inline void LoadShippedDescriptions() {
  FreeDeviceTypesRegistry();
  GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
  GetPluginsManager().SetLanguage("en-us");
  ReleaseLumivaneProductsRegistry();
  ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
}

// The described page the sheet shows, once laid out.
inline WizardPageGeneric& Active(WizardAddLSFSDevice& sheet) {
  auto* page = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(sheet.GetActiveIndex()));
  if (page == nullptr) throw std::runtime_error("no described page is active");
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return page->IsLaidOut(); }));
  return *page;
}

template <typename Control>
Control& ControlOn(WizardAddLSFSDevice& sheet, const char* id) {
  const SharedPtr<WizardPageControl> found = Active(sheet).FindControl(id);
  auto* control = dynamic_cast<Control*>(found.Get());
  if (control == nullptr) throw std::runtime_error(std::string("no control ") + id);
  return *control;
}

inline void Type(WizardAddLSFSDevice& sheet, const char* id, const std::string& text) {
  ControlOn<WizardPageControl>(sheet, id).GetControlWindow()->SetText(text);
}

// Next, and the page it leads to, once it shows or a box says why the page stays.
inline int Next(WizardAddLSFSDevice& sheet, ui::testing::ModalScript& script) {
  const int from = sheet.GetActiveIndex();
  const size_t boxes = script.task_dialogs_shown().size();
  sheet.PressButton(ui::psbtn::kNext);
  ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() != from || script.task_dialogs_shown().size() != boxes; });
  return sheet.GetActiveIndex();
}

// On the channels page: node `node`'s synchronisation and heartbeat addresses, which their
// networks carry to the other nodes'. Fails when the list has fewer than `rows` rows or offers
// a loopback channel.
inline void ChooseChannels(WizardAddLSFSDevice& sheet, const test_support::NetworkBed& bed, size_t node, size_t rows) {
  CInterfacesListReportControl& report = *ControlOn<WizardControlInterfaceList>(sheet, "channels").GetReport();
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return static_cast<size_t>(report.records().GetCount()) >= rows; })) << "rows of every node";
  for (const auto& record : report.records().all()) {
    const std::string address =
        static_cast<CInterfacesListReportRecord*>(record.get())->GetText(CInterfacesListReportRecord::kAddressItem);
    EXPECT_NE(address.rfind("127.", 0), 0u) << "a loopback channel offered: " << address;
  }
  const auto click = [&](test_support::NetworkBed::Channel channel, int column) {
    const std::string address = bed.ChannelAddress(node, channel);
    for (const auto& record : report.records().all()) {
      auto* row = static_cast<CInterfacesListReportRecord*>(record.get());
      if (row->GetText(CInterfacesListReportRecord::kAddressItem) != address) continue;
      ClickReportBox(report, report.FindRow(row), column);
      return;
    }
    ADD_FAILURE() << "no row of " << address;
  };
  click(test_support::NetworkBed::Channel::kSync, CInterfacesListReportRecord::kFirstGroupItem);
  click(test_support::NetworkBed::Channel::kHeartbeat, CInterfacesListReportRecord::kSecondGroupItem);
}

}  // namespace described_wizard_walk
