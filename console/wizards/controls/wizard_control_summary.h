#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_nothing.h"

namespace ui {
class TreeView;
}

// The control of "summaryBox": on a summary page, a tree of what the wizard holds so far: one
// top node per group the description lists ("groups"), and under it a line "caption: value" for
// each of the wizard's parameters whose summary group is that group's name, in the wizard's
// order (of two groups with one name the later takes them). Rebuilt at every forward arrival.
// It has no value. User-interface thread.
class WizardControlSummaryCtrl : public WizardPageControl {
 public:
  static constexpr uint16_t kTreeBaseId = 3192;
  static constexpr int kLastTreeId = 3201;

  // One group of the box: the summary group's name and its caption (a message key).
  struct GroupDescription {
    std::string name;
    std::string caption;
    std::string captionKey;
  };
  using Groups = std::vector<SharedPtr<GroupDescription>>;

  WizardControlSummaryCtrl();
  ~WizardControlSummaryCtrl() override;
  WizardControlSummaryCtrl& operator=(const WizardControlSummaryCtrl&) = delete;

  // The "group" children of "groups", then the base's reading.
  bool Load(const xml::XmlElement& element) override;
  // Appends an empty "summaryBox".
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlSummaryCtrl(*this); }
  // The base's, then the groups' captions.
  void Localize(const ILanguageDataProvider* provider) override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  // Going forward: enables Next and shows the summary.
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void SetValue(const std::string& text) override { WizardPageControl::SetValue(text); }
  bool IsValueChanged() const override { return false; }
  void LoadFromContext() override {}
  ZIZType* GetValueObject() override { return &nothing_; }
  void StoreWindowValue() override {}
  void ShowValue() override {}

  // Rebuilds the tree from the wizard's parameters now.
  void ShowSummary();

  ui::TreeView* GetTree() const;

 protected:
  WizardControlSummaryCtrl(const WizardControlSummaryCtrl& other);

 private:
  ZIZNothing nothing_;
  SharedPtr<Groups> groups_;
};
