#pragma once

#include <string>
#include <vector>

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_text.h"

class ControlRenderContext;
namespace ui {
class CheckBox;
class ListView;
}

// The control of "list" and the base of every list control: a report list whose value is the
// text of column "fromColumn" of the chosen row, and whose `exportValues` copy further columns
// of that row into named wizard parameters. The plain list has neither columns nor rows: the
// derived lists add their columns (InitColumns) and rows and read their window themselves. A
// clone shares the export list. User-interface thread.
class WizardControlList : public WizardPageControl {
 public:
  static constexpr uint16_t kListBaseId = 3000;
  static constexpr int kLastListId = 3010;
  static constexpr char kDefaultDelimiter[] = "|";

  struct ColumnExportValueDescriptor {
    int columnNumber = 0;
    std::string columnName;
    std::string exportedFieldName;
  };
  using ExportValues = std::vector<SharedPtr<ColumnExportValueDescriptor>>;

  WizardControlList();
  ~WizardControlList() override;
  WizardControlList& operator=(const WizardControlList&) = delete;

  static const char* GetElementName() { return "list"; }

  // The base reading, then "autoSelectItem", `multiselect` ("type", "delimiter") and the
  // `value` child's "fromColumn" and `exportValues`.
  bool Load(const xml::XmlElement& element) override;
  // Appends an empty element of the class's name.
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlList(*this); }
  // Creates the list window (and its caption above it) at the cursor, then its columns.
  bool PlaceOnPage(ControlRenderContext* context) override;
  void SetValue(const std::string& text) override { value_.SetValue(text); }
  bool IsValueChanged() const override { return true; }
  // With "autoSelectItem", chooses the first row (ticked, selected and marked) and reads it.
  void LoadFromContext() override;
  ZIZType* GetValueObject() override { return &value_; }
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  void StoreWindowValue() override {}
  void ShowValue() override {}
  // Adds the list's columns unless the window has some; none in the plain list.
  virtual void InitColumns(ui::ListView&) {}

  // Sets every exported parameter from the row at the selection mark (the empty text when no
  // row is chosen); nothing off a running wizard.
  void ExportColumns();

  ui::ListView* GetListWindow() const;
  int GetFromColumn() const { return fromColumn_; }
  bool IsAutoSelectItem() const { return autoSelectItem_; }
  bool IsMultiselect() const { return multiselect_; }
  int GetCheckBoxes() const { return checkBoxes_; }
  const std::string& GetDelimiter() const { return delimiter_; }
  const SharedPtr<ExportValues>& GetExportValues() const { return exportValues_; }

 protected:
  WizardControlList(const WizardControlList& other);
  ZIZText& Value() { return value_; }
  std::vector<int>& SelectedRows() { return selectedRows_; }
  // Makes the row at the selection mark the only selected row and the value the text of its
  // `column` followed by `suffix` (the empty text when no row is marked); false, and nothing
  // changed, while the list has no window.
  bool StoreMarkedRow(int column, const std::string& suffix);
  // Places a check box with `text` at the layout cursor (an id of the check boxes' range, as wide
  // as its text and the box), owned by the control, and moves the cursor past it; null when the
  // page has no id left. Its clicks reach HandleCommand with its id.
  ui::CheckBox* PlaceCheckBox(ControlRenderContext& context, const std::string& text, int& id);

 private:
  ZIZText value_;
  SharedPtr<ExportValues> exportValues_;
  int fromColumn_ = 0;
  bool autoSelectItem_ = false;
  bool multiselect_ = false;
  int checkBoxes_ = 0;
  std::string delimiter_ = kDefaultDelimiter;
  std::vector<int> selectedRows_;
};
