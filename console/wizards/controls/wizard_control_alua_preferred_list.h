#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/ziz_text.h"

namespace ui {
class ReportControl;
}

// The control of "ALUAPreferredList": for the nodes of a mirrored device, which nodes' paths
// are reported ALUA active/optimised. The rows are the hosts of three parallel lists that
// context parameters hold ("hosts": value, priority, nodeType, split at the first character of
// the parameter that "separator" names) and always one remote host ("remoteHost"); a host
// starts optimised, an asynchronous one (node type "2") is grey and never optimised. Its value
// is the access states ordered by priority ("0" optimised, "1" not), comma-separated; the
// parameter "keepPreferredListInParam" names takes a readable summary of the chosen hosts.
// Every forward arrival rebuilds the rows. User-interface thread.
class WizardControlALUAPreferredList : public WizardPageControl {
 public:
  static constexpr uint16_t kListBaseId = 3000;
  static constexpr int kLastListId = 3010;
  static constexpr int kHostColumn = 0;
  static constexpr int kOptimizedColumn = 1;
  static constexpr int kTypeColumn = 2;

  // One row as the control reads it back.
  struct Row {
    std::string host;
    uint32_t priority = 0;
    std::string nodeType;
    bool optimized = false;
  };

  WizardControlALUAPreferredList() = default;
  WizardControlALUAPreferredList& operator=(const WizardControlALUAPreferredList&) = delete;

  static const char* GetElementName() { return "ALUAPreferredList"; }
  // The base's reading, then the parameter names of "hosts" and "remoteHost".
  bool Load(const xml::XmlElement& element) override;
  // Appends an empty "ALUAPreferredList".
  bool Save(const xml::XmlElement& element) const override;
  // The clone's value starts empty.
  WizardPageControl* Clone() const override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  // Going forward: the rows from the parameters now (earlier choices are not kept).
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void SetValue(const std::string&) override {}
  bool IsValueChanged() const override { return true; }
  void LoadFromContext() override {}
  ZIZType* GetValueObject() override { return &value_; }
  // The access states and the summary from the rows' check marks.
  void StoreWindowValue() override;
  void ShowValue() override {}

  void FillRows();
  std::vector<Row> GetRows() const;
  ui::ReportControl* GetReport() const;

  // The automatic-base reading of a priority ("0x10" is 16, a leading "0" octal); 0 for a text
  // that is not a number.
  static uint32_t ParsePriority(const std::string& text);
  // The states by ascending priority (a later row of one priority wins) and the summary.
  static std::string AccessStates(const std::vector<Row>& rows);
  static std::string Summary(const std::vector<Row>& rows);

 protected:
  WizardControlALUAPreferredList(const WizardControlALUAPreferredList& other);

 private:
  void AddRow(ui::ReportControl& report, const std::string& host, const std::string& priority,
              const std::string& nodeType) const;

  ZIZText value_;
  std::string keepListParameter_;
  std::string hostsValue_, hostsPriority_, hostsNodeType_, hostsSeparator_;
  std::string remoteValue_, remotePriority_, remoteNodeType_;
};
