#pragma once

// A described page for the wizard engine's tests: it reads its text controls from a `page`
// element's `controls`, hands out window ids by base as a generic page does (captions from
// 4000), lays its controls out on its first activation, and records the refresh messages it
// gets. Header only, for test programs.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/microsoft_wizard_render_metrix.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/testing/text_test_control.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/testing/test_application.h"

// The empty page dialog the described pages are built on.
inline constexpr int kTestPageTemplate = 229;
inline bool RegisterTestPageTemplate(std::string* error) {
  return ui::DialogTemplateRegistry::Instance().LoadXml(
      R"(<dialogs><dialog id="229" width="338" height="170"/></dialogs>)", error);
}

// What a test of described pages needs first: the offscreen application, the console's texts
// and the page dialog. Call from SetUp inside ASSERT_NO_FATAL_FAILURE.
inline void PrepareDescribedPages() {
  ui::testing::TestApplication();
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  std::string error;
  ASSERT_TRUE(RegisterTestPageTemplate(&error)) << error;
}

class TestDescribedPage : public WizardPageTemplate, public IWizardPageGenericExtension {
 public:
  static constexpr int kCaptionBaseId = 4000;

  TestDescribedPage(int templateId, const std::string& name, const std::string& title)
      : WizardPageTemplate(templateId) {
    SetPageName(name);
    SetTitle(title);
  }
  ~TestDescribedPage() override { Destroy(); }

  // Clones of the text controls of `xml` (a `controls` element), as a page of a run holds.
  void AddControls(const std::string& xml) {
    xml::XmlDocument document;
    document.Create();
    if (!document.LoadXml(xml)) return;
    ForEachChildNamed(document.GetRoot(), "input", false, [this](const xml::XmlElement& element) {
      TextTestControl described;
      described.Load(element);
      GetControls()->push_back(SharedPtr<WizardPageControl>(described.Clone()));
    });
  }
  // A control the test made itself.
  void AddControl(const SharedPtr<WizardPageControl>& control) { GetControls()->push_back(control); }

  IWizardPageGenericExtension* GetGenericExtension() override { return this; }
  void AttachController(IWizardExecutionController* controller) override {
    SetController(controller);
  }
  IWizardExecutionController* GetController() const override { return GetExecutionController(); }
  bool IsLaidOut() const override { return built_; }
  void LayOutControls() override {
    if (built_ || !IsCreated()) return;
    built_ = true;
    ControlRenderContext layout(new MicrosoftWizardRenderMetrix(), this);
    for (const auto& control : *GetControls()) {
      control->Localize(nullptr);
      control->PlaceOnPage(&layout);
    }
  }
  void Localize(const ILanguageDataProvider*) override {}

  int AllocateControlId(uint16_t baseId, ui::Window*) override { return baseId + nextOffset_[baseId]++; }
  int AllocateCaptionId(int, ui::Window*) override { return kCaptionBaseId + captions_++; }

  void SetNextStep(int step) { nextStep_ = step; }
  WizardStepResult GetNextStep() override { return WizardStepResult::Success(nextStep_); }

  std::vector<uint32_t> refreshes;
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == ui::kPageEnteredForward || message == ui::kPageEnteredBack) {
      refreshes.push_back(message);
    }
    return WizardPageTemplate::WindowProc(message, wparam, lparam);
  }

 private:
  bool built_ = false;
  int nextStep_ = 0;
  int captions_ = 0;
  std::map<uint16_t, int> nextOffset_;
};
