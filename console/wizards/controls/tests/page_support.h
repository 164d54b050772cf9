#pragma once

// A wizard sheet of described pages for the controls' tests: pages read from XML as a
// plug-in's wizard has them, run modally under the offscreen platform while the test acts on
// the first page. Header only.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "foundation/xml/document.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"

class ControlsWizard : public WizardFormTemplate {
 public:
  // The last page keeps Back beside Finish, as a plug-in's wizard pages do.
  ControlsWizard() : WizardFormTemplate(281, false) { SetKeepNavigationOnFinal(true); }
  bool IsFinalPage(int index) const override { return index == GetLastPageIndex(); }
};

inline SharedPtr<WizardPageDescriptor> ReadPageDescription(const std::string& xml) {
  xml::XmlDocument document;
  document.Create();
  SharedPtr<WizardPageDescriptor> descriptor(new WizardPageDescriptor());
  EXPECT_TRUE(document.LoadXml(xml)) << xml;
  descriptor->Load(document.GetRoot());
  EXPECT_TRUE(descriptor->IsLoaded());
  return descriptor;
}

// The sheet, its pages made from descriptions, and a run of it.
class ControlsSheet {
 public:
  // `phrases` are the plug-in's texts of the page's title and header (none when null); the
  // controls take the same texts, or the console's.
  WizardPageGeneric& AddPage(const SharedPtr<WizardPageDescriptor>& descriptor,
                             const ILanguageDataProvider* phrases = nullptr) {
    pages_.push_back(std::make_unique<WizardPageGeneric>(descriptor, phrases, kTestPageTemplate));
    pages_.back()->Localize(phrases != nullptr ? phrases : &GetLocalizationManager());
    wizard.AddPage(pages_.back().get());
    return *pages_.back();
  }
  WizardPageGeneric& AddPage(const std::string& xml) { return AddPage(ReadPageDescription(xml)); }
  WizardPageGeneric& Page(size_t index) { return *pages_.at(index); }
  // The page's control of that parameter name.
  template <typename Control>
  Control& ControlOf(size_t page, const std::string& name) {
    SharedPtr<WizardPageControl> found = Page(page).FindControl(name);
    auto* control = dynamic_cast<Control*>(found.Get());
    EXPECT_NE(control, nullptr) << name;
    return *control;
  }
  // Runs the wizard; `act` runs once the first page shows and ends the run (Cancel when it
  // does not). A wizard that ends before it shows fails the test: `act` holds its checks.
  void Run(const std::function<void()>& act, ui::testing::ModalScript& script) {
    bool shown = false;
    script.AnswerDialog([&](ui::Dialog&) {
      shown = true;
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return Page(0).IsLaidOut(); }));
      act();
      if (wizard.IsCreated()) wizard.PressButton(ui::psbtn::kCancel);
    });
    wizard.DoModal();
    EXPECT_TRUE(shown) << "the wizard ended before it showed: the test's checks never ran";
  }
  void Run(const std::function<void()>& act) {
    ui::testing::ModalScript script;
    Run(act, script);
  }

  ControlsWizard wizard;

 private:
  std::vector<std::unique_ptr<WizardPageGeneric>> pages_;
};

// The suite base of the tests on described pages: the pages' set-up and the expression items,
// and a fresh sheet per test.
class DescribedPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    InstallWizardExpressionItems();
    sheet = std::make_unique<ControlsSheet>();
  }
  WizardExecutionContext& Context() { return *sheet->wizard.GetExecutionContext(); }
  // Made once the application is.
  std::unique_ptr<ControlsSheet> sheet;
};

// The texts of a report list's first `columns` columns, row by row, joined by "|".
inline std::vector<std::string> ListRows(const ui::ListView& list, int columns) {
  std::vector<std::string> rows;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    std::string text;
    for (int column = 0; column < columns; ++column) text += (column > 0 ? "|" : "") + list.GetItemText(row, column);
    rows.push_back(text);
  }
  return rows;
}
