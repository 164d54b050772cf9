#pragma once

// What the wizard controls' tests share: elements parsed from text, controls made by the
// factory and loaded from them, a language table of the test's own, and a control whose window
// text the test sets. Header only.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>

#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/wizards/controls/wizard_control_factory.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/testing/text_test_control.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

inline xml::XmlDocument ParseXml(const std::string& text) {
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(text)) << text;
  return document;
}

// The control of the root element's name, loaded from it.
inline SharedPtr<WizardPageControl> ReadControl(const std::string& xml) {
  xml::XmlDocument document = ParseXml(xml);
  SharedPtr<WizardPageControl> control = CreateWizardControl(document.GetRoot().GetName());
  EXPECT_NE(control.Get(), nullptr) << xml;
  if (control.Get() != nullptr) control->Load(document.GetRoot());
  return control;
}

// The control as its class; fails the test when it is another.
template <typename Control>
Control& As(const SharedPtr<WizardPageControl>& control) {
  auto* typed = dynamic_cast<Control*>(control.Get());
  EXPECT_NE(typed, nullptr);
  return *typed;
}

// Keys as the test gives them; any other key comes back as "?key".
class TestTexts : public ILanguageDataProvider {
 public:
  TestTexts(std::initializer_list<std::pair<const std::string, std::string>> texts)
      : texts_(texts) {}
  std::string GetText(const std::string& key) const override {
    auto found = texts_.find(key);
    return found != texts_.end() ? found->second : "?" + key;
  }

 private:
  std::map<std::string, std::string> texts_;
};

// A text control whose window shows what the test says.
class WindowTextControl : public TextTestControl {
 public:
  std::string GetWindowText() const override { return shown; }
  std::string shown;
};

// A model device of plug-in `module` in state 0 with these parameters.
inline SharedPtr<Device> MakeDevice(const std::string& module, const std::map<std::string, std::string>& parameters) {
  SharedPtr<Device> device(new Device());
  device->SetDeviceType(SharedPtr<DeviceInfo>(new DeviceInfo("dev", 0, module, module, {}, module, false)));
  device->SetParameter("state", "0");
  for (const auto& [name, value] : parameters) device->SetParameter(name, value);
  return device;
}
