#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/wizards/coded/machine/wizard_add_device_step.h"
#include "console/wizards/coded/machine/wizard_page_welcome.h"
#include "console/wizards/coded/target/wizard_page_add_device_error.h"
#include "console/wizards/context/wizard_page.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "foundation/memory/shared_ptr.h"

class BackupServer;
class Connection;
class Device;
class DeviceCreationSpecification;
class IPlugin;
class LumivaneProductInfo;
struct WizardAddDeviceSettings;

// Which creation specifications a device-kind tree takes: with ids in `only`, just those whose
// id is among them (nested ones too); `wizardRulesOnly` asks the plug-ins for the rules that
// name a wizard only. A plain value.
struct SpecificationFilter {
  std::set<std::string> only;
  bool wizardRulesOnly = false;
  bool Admits(const DeviceCreationSpecification& specification) const;
};

// The body the coded wizards share whose middle pages a plug-in describes: the settings fill
// the execution context, the product's welcome page may come first, the plug-in's pages of the
// settings' wizard name follow (built by step code 99), then the wizard's own summary and
// finish pages. It also keeps a device-kind tree (steps and items) with its builder and the
// accessors device pages walk it with. A derived sheet constructs its summary and finish pages
// and calls Complete from its constructor. Shown modally on the UI thread; the pages live as
// long as the sheet.
class CodedWizardSheet : public WizardFormTemplate {
 public:
  // The step code that builds the plug-in's pages.
  static constexpr int kBuildPages = 99;
  // The backup product's plug-in, which describes the pages of these wizards.
  static constexpr unsigned kBackupPluginModuleId = 5100;

  using Steps = std::vector<SharedPtr<WizardAddDeviceStep>>;

  CodedWizardSheet(const SharedPtr<WizardAddDeviceSettings>& settings, bool aero);
  ~CodedWizardSheet() override;

  // The current step's level, plus one for the welcome page and one for the lead-in page, less
  // one; a missing current step counts as level 0.
  int GetLastPageIndex() const override;
  // The active page is a finish page (templates 173 and 31887), whatever `index` says.
  bool IsFinalPage(int index) const override;
  // 99 builds the plug-in's pages and gives 0; every other code gives -1.
  int ResolveNextStep(int step) override;
  // Back from the first level forgets the chosen item.
  int MoveToPreviousPage() override;
  // Hands the sheet to the execution handler of the context's plug-in (its OnWizardFinished);
  // nothing without a plug-in or a handler.
  void OnExecutionStep() override;

  // --- the device-kind tree
  // A new root step (level 1) at the front of the step list.
  SharedPtr<WizardAddDeviceStep> MakeRootStep();
  // The first step of the list; throws std::invalid_argument for an empty list.
  void SelectRootStep();
  void SelectParentStep();
  // Into the chosen item's child step (the root without a current step); nothing without a
  // chosen item.
  void EnterSelectedItem();
  SharedPtr<WizardAddDeviceStep> GetCurrentStep() const { return currentStep_; }
  void SetSelectedItem(const SharedPtr<WizardAddDeviceStepItem>& item) { selectedItem_ = item; }
  SharedPtr<WizardAddDeviceStepItem> GetSelectedItem() const { return selectedItem_; }
  // Throws std::invalid_argument for an index outside the device pages.
  SharedPtr<IWizardPage> GetDevicePage(int index) const;
  int GetDevicePageCount() const { return static_cast<int>(devicePages_.size()); }
  // Keeps a device page for GetDevicePage, at the next index; the sheet shows it once a page
  // adds it.
  void AppendDevicePage(const SharedPtr<IWizardPage>& page) { devicePages_.push_back(page); }
  SharedPtr<Device> GetContextDevice();
  // Adds the creation specifications of every plug-in of the list for `groupCode` to `step`:
  // a specification of a system group under that group's item (made, with its child step, when
  // the grouping switch is on; when it is off and the group has no item yet, skipped, or taken
  // as any other where SetUngroupedSystemGroupsAsItems asks for it), any other as an item of
  // its own; leaves take their plug-in and evaluate their state.
  void BuildSteps(int groupCode, const SharedPtr<WizardAddDeviceStep>& step,
                  const SpecificationFilter& filter = SpecificationFilter());
  // With a group number, one item for `specification`; without, one per nested specification.
  // A container gets a child step filled the same way and is not available when none of its
  // child step's items is. Specifications the filter does not admit are left out.
  void AddSpecificationItems(const SharedPtr<WizardAddDeviceStep>& step, int groupCode,
                             const DeviceCreationSpecification& specification, IPlugin* plugin,
                             int groupNumber, const SpecificationFilter& filter = SpecificationFilter());
  // True when the step reaches an available leaf; every container searched in vain on the way
  // becomes not available.
  bool HasUsableItem(const SharedPtr<WizardAddDeviceStep>& step);
  const Steps& GetSteps() const { return steps_; }

  void SetGroupingSystemGroups(bool grouping) { groupingSystemGroups_ = grouping; }
  void SetUngroupedSystemGroupsAsItems(bool asItems) { ungroupedSystemGroupsAsItems_ = asItems; }
  void SetConnection(const SharedPtr<Connection>& connection);
  void SetPlugins(std::vector<IPlugin*> plugins) { plugins_ = std::move(plugins); }
  bool IsWelcomeShown() const { return welcomeShown_; }
  const std::string& GetWizardTitle() const { return title_; }
  WizardPageWelcome& welcome() { return welcome_; }

 protected:
  // The texts of the welcome page; the header and the footer are message keys, the body a text.
  struct WelcomeTexts {
    const char* headerKey;
    std::string body;
    const char* footerKey;
  };
  // Completes the construction with the sheet's own pages and texts: the context from the
  // settings (and its HostID the backup server's, when the sheet has one), the product's
  // header, the title of `titleKey`, the welcome page when the product shows one, the backup
  // plug-in and its pages of the settings' wizard name.
  void Complete(WizardPageTemplate& summary, WizardPageTemplate& finish, const char* titleKey,
                const WelcomeTexts& welcome, const BackupServer* backupServer);
  // Complete's first half, for a sheet whose middle pages come from a choice of its own: all of
  // it but the backup plug-in and its pages.
  void Begin(WizardPageTemplate& summary, WizardPageTemplate& finish, const char* titleKey,
             const WelcomeTexts& welcome, const BackupServer* backupServer);
  // The welcome page's body of the settings' product; empty without one.
  static std::string WelcomeBodyOf(const SharedPtr<WizardAddDeviceSettings>& settings);
  // The settings' product becomes the context's (when they carry one), and their parameters and
  // page template the context's start. Returns the product; null without one.
  const LumivaneProductInfo* TakeSettings();
  // Whether GetLastPageIndex counts a lead-in page (it does unless told otherwise).
  void SetLeadInPage(bool leadIn) { leadInPage_ = leadIn; }
  // Whether the page building adds the failure page after the finish page (step code 98 shows
  // it); off unless told otherwise.
  void SetErrorPageShown(bool shown) { errorPageShown_ = shown; }
  // Shows the welcome page first, with the sheet's `title` and the page's `header` and `body`
  // (lines separated by "~").
  void AddWelcomePage(const std::string& title, const std::string& header, const std::string& body);
  bool OnInitDialog() override;
  // The failure page (template 31889) the sheet owns; a sheet that shows it attaches and adds it.
  WizardPageAddDeviceError& error_page() { return error_; }
  // A new child step of `item` below `step`, kept in the step list.
  void OpenChildStep(const SharedPtr<WizardAddDeviceStep>& step, const SharedPtr<WizardAddDeviceStepItem>& item);
  // Breaks the tree's rings, lets the plug-in release its pages and destroys the window: a
  // derived sheet calls it from its destructor, before its own pages go. Later calls do nothing.
  void Teardown();

 private:
  void BuildPages();

  std::vector<SharedPtr<IWizardPage>> devicePages_;
  WizardPageWelcome welcome_;
  WizardPageTemplate* summary_ = nullptr;
  WizardPageTemplate* finish_ = nullptr;
  WizardPageAddDeviceError error_;
  Steps steps_;
  SharedPtr<WizardAddDeviceStep> currentStep_;
  SharedPtr<WizardAddDeviceStepItem> selectedItem_;
  bool welcomeShown_ = false;
  bool groupingSystemGroups_ = false;
  bool ungroupedSystemGroupsAsItems_ = false;
  bool leadInPage_ = true;
  bool errorPageShown_ = false;
  SharedPtr<Connection> connection_;
  std::vector<IPlugin*> plugins_;
  SharedPtr<WizardAddDeviceSettings> settings_;
  std::string title_;
};
