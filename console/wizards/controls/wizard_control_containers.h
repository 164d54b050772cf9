#pragma once

#include <string>
#include <vector>

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_nothing.h"

// What the two containers share: children made by the control factory from elements, each
// with the container's id as its parent id, and passed the container's visibility, enabling
// and activation. A container has no value; its clone clones the children. User-interface
// thread.
class WizardControlContainer : public WizardPageControl {
 public:
  using Children = std::vector<SharedPtr<WizardPageControl>>;

  WizardControlContainer& operator=(const WizardControlContainer&) = delete;

  void SetVisible(bool show) override;
  // Every child, with an empty item.
  void SetEnabled(bool enable, const std::string& item = std::string()) override;
  // Every child; the container's own flag stays.
  bool SetActual(bool actual) override;
  // Each child, followed by its own descendants.
  void AddChildControlsTo(std::vector<SharedPtr<WizardPageControl>>& controls) override;
  bool IsValueChanged() const override { return false; }
  void LoadFromContext() override {}
  ZIZType* GetValueObject() override { return &nothing_; }
  void StoreWindowValue() override {}
  void ShowValue() override {}
  void SetValue(const std::string&) override {}
  const Children& GetChildren() const { return children_; }

 protected:
  WizardControlContainer() = default;
  WizardControlContainer(const WizardControlContainer& other);
  // Appends a child for every element under `parent` that names a control.
  void ReadChildren(const xml::XmlElement& parent);

 private:
  ZIZNothing nothing_;
  Children children_;
};

// The control of "stackPanel": its child controls lie over one another at one place, so that
// the wizard shows one of them by visibility; it advances the layout by the tallest.
class WizardControlStackPanel : public WizardControlContainer {
 public:
  WizardControlStackPanel() = default;
  // The base reading, then a child for every element of the stack panel that names a control.
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlStackPanel(*this); }
  bool PlaceOnPage(ControlRenderContext* context) override;
  void EvaluateValue(IWizardExecutionContext*) override {}

 protected:
  WizardControlStackPanel(const WizardControlStackPanel& other) = default;
};

// The control of "panel": a frame (a titled group box unless "groupBorder" is false) around
// the controls of its `controls` child, laid out inside it.
class WizardControlPanel : public WizardControlContainer {
 public:
  static constexpr uint16_t kFrameBaseId = 3172;
  static constexpr int kLastFrameId = 3221;
  // The style bit every frame carries.
  static constexpr uint32_t kFrameStyleBit = 0x4000;

  WizardControlPanel() = default;
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlPanel(*this); }
  void Localize(const ILanguageDataProvider* provider) override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  // The base, every child, then the frame.
  void SetEnabled(bool enable, const std::string& item = std::string()) override;
  bool HasGroupBorder() const { return groupBorder_; }

 protected:
  WizardControlPanel(const WizardControlPanel& other) = default;

 private:
  bool groupBorder_ = true;
};
