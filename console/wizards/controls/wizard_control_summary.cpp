/*
 * Fills a tree view with the wizard's current parameters, arranged under the groups read from the
 * description. Load collects the groups, Localize turns their caption keys into text, PlaceOnPage
 * creates the tree window, and OnPageUpdate then calls ShowSummary on a forward arrival.
 * ShowSummary needs that created window and an execution context, and does nothing without them.
 * Copies made by Clone share one group list, so captions localized through one copy are seen by
 * the others too.
 */
#include "console/wizards/controls/wizard_control_summary.h"

#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/tree_view.h"
#include "platform/ui/window/geometry.h"

WizardControlSummaryCtrl::WizardControlSummaryCtrl() : groups_(new Groups()) {}
WizardControlSummaryCtrl::WizardControlSummaryCtrl(const WizardControlSummaryCtrl& other)
    : WizardPageControl(other), groups_(other.groups_) {}
WizardControlSummaryCtrl::~WizardControlSummaryCtrl() = default;

bool WizardControlSummaryCtrl::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  // A fresh list is made instead of clearing the old one, because copies made earlier may still
  // share the old list and must keep their groups.
  groups_ = SharedPtr<Groups>(new Groups());
  ForEachChildNamed(FirstChildNamed(element, "groups", false), "group", false, [this](const xml::XmlElement& group) {
    groups_->push_back(SharedPtr<GroupDescription>(
        new GroupDescription{group.GetAttribute("name", ""), "", group.GetAttribute("caption", "")}));
  });
  return WizardPageControl::Load(element);
}

bool WizardControlSummaryCtrl::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild("summaryBox").IsValid();
}

void WizardControlSummaryCtrl::Localize(const ILanguageDataProvider* provider) {
  WizardPageControl::Localize(provider);
  const ILanguageDataProvider& texts = provider != nullptr ? *provider : GetLocalizationManager();
  for (const auto& group : *groups_) {
    // A group without a key keeps its caption as it is, which after Load is empty.
    if (!group->captionKey.empty()) group->caption = texts.GetText(group->captionKey);
  }
}

ui::TreeView* WizardControlSummaryCtrl::GetTree() const { return static_cast<ui::TreeView*>(GetControlWindow()); }

bool WizardControlSummaryCtrl::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto tree = std::make_unique<ui::TreeView>();
  PlaceBelowCaption place;
  // Without a place for the tree the control still counts as rendered, so a later call returns at
  // the first test and does not try again.
  if (!PlaceBelowItsCaption(*context, tree.get(), kTreeBaseId, kLastTreeId, place)) {
    SetRendered();
    return true;
  }
  // The window is created before ownership moves on, since the local pointer is empty after the
  // move.
  tree->Create(context->GetParent(), place.id, "", place.rect, ControlWindowStyle(GetDescriptor(), false) | ui::cs::kBorder);
  SetControlWindow(std::move(tree), place.id);
  AdvancePastControl(*context, GetPosition(), place.rect.Width(), place.advance);
  SetRendered();
  return true;
}

void WizardControlSummaryCtrl::OnPageUpdate(IWizardExecutionContext*, bool returning) {
  if (returning || GetPage() == nullptr) return;
  if (IWizardExecutionController* wizard = GetPage()->GetExecutionController()) wizard->EnableNextButton();
  ShowSummary();
}

void WizardControlSummaryCtrl::ShowSummary() {
  ui::TreeView* tree = GetTree();
  const WizardExecutionContext* context = GetExecutionContext();
  if (tree == nullptr || !tree->IsCreated() || context == nullptr) return;
  tree->DeleteItem(ui::TreeView::kRoot);
  std::map<std::string, uintptr_t> nodes;
  for (const auto& group : *groups_) nodes[group->name] = tree->InsertItem(ui::TreeView::kRoot, group->caption);
  for (int i = 0; i < context->GetGenericParametersCount(); ++i) {
    const std::string group = context->GetGenericParameterGroup(i);
    const auto found = nodes.find(group);
    // A parameter with no group is left out even when a listed group has an empty name, and so is
    // one whose group is not listed.
    if (group.empty() || found == nodes.end()) continue;
    std::string caption;
    std::string value;
    std::string shown;
    context->GetGenericParameterInfo(i, caption, value, shown);
    tree->InsertItem(found->second, caption + ": " + shown);
    tree->Expand(found->second);
  }
}
