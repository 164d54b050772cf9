#pragma once

#include <memory>
#include <string>

#include "console/services/localization/localizable.h"
#include "console/shell/panes/console_properties_pane.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/window/window.h"

class SnapinItem;
class VirtualHostInfo;

// A virtual machine's properties as rows of a caption and a value: name, path (a Hyper-V
// machine's only), GUID, type, state and size in GB, and while the machine is online its address,
// operating system ("Receiving..." while either is not known yet) and memory in MB. Every value
// is the machine's own text, shown as it stands (no markup, no connection list, no "&" made
// "and"). Empty for no item or an item without a machine. UI thread; the view that places it
// owns it.
class MachinePropertiesViewCtrl : public ui::Window, public ILocalizable {
 public:
  static constexpr int kId = 4015;
  static constexpr int kPaneId = 4016;
  static constexpr int kLabelColumnWidth = 220;
  // Row ids.
  static constexpr int kNameRow = 1;
  static constexpr int kPathRow = 2;
  static constexpr int kAddressRow = 3;
  static constexpr int kOsRow = 4;
  static constexpr int kMemoryRow = 5;
  static constexpr int kStateRow = 6;
  static constexpr int kGuidRow = 7;
  static constexpr int kTypeRow = 8;
  static constexpr int kSizeRow = 9;

  MachinePropertiesViewCtrl();
  ~MachinePropertiesViewCtrl() override;

  // Creates the control visible in `parent` with its pane; false when its window cannot be made.
  bool Create(ui::Window* parent);
  // Keeps `item` and shows its machine's rows.
  void ShowMachine(const SharedPtr<SnapinItem>& item);
  // The rows again in the current language.
  void Localize() override;

  // The size row's text: the byte count in GB with one decimal, at least four wide.
  static std::string SizeText(uint64_t bytes);

  ConsolePropertiesPane& pane() { return pane_; }
  const SharedPtr<SnapinItem>& item() const { return item_; }

 protected:
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void OnSize(int width, int height) override;

 private:
  class PlainValue;
  void AddRow(int id, const char* captionKey, const std::string& value);

  SharedPtr<SnapinItem> item_;
  ConsolePropertiesPane pane_;
};
