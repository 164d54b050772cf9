#pragma once

#include <memory>
#include <string>

#include "console/pages/controls/markup_static.h"
#include "console/services/localization/localizable.h"
#include "console/shell/panes/console_page_control.h"

// The base of the controls a property row can carry as its value's renderer: nothing to keep,
// nothing to translate.
class ConsolePageControlEmbeded : public IConsolePageControlEmbeded, public ILocalizable {
 public:
  void Localize() override {}
};

// A percent bar: a 102-pixel frame holding a green bar as many pixels wide as the percent value,
// labelled with the value and "%". Standalone it renders into its own window; as a property
// row's renderer its markup goes into the row. UI thread.
class ConsoleProgressBar : public MarkupStatic, public ConsolePageControlEmbeded {
 public:
  static constexpr char kTypeName[] = "progressBar";

  ~ConsoleProgressBar() override { Destroy(); }

  // Takes a whole number of percent from 0 to 100; any other text leaves the value as it was.
  void SetValue(const std::string& value) override;
  const std::string& value() const { return value_; }
  void WriteMarkup(std::string& markup) const override;
  std::string GetTypeName() const override { return kTypeName; }
  // "<Page>…</Page>" around WriteMarkup's markup; nothing without a window.
  void Render() override;

 private:
  std::string value_;
};

// A new control for a property value's declared control type: a progress bar for
// "progressBar" in any letter case, else null.
std::shared_ptr<IConsolePageControlEmbeded> CreatePageControlEmbeded(const std::string& typeName);
