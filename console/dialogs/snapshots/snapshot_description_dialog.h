#pragma once

#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/dialog/dialog.h"

class ConsoleEditToolTip;
class SnapShotsTree;

// Asks for the name and the description of a snapshot about to be taken. It proposes
// "Snapshot #N", the first N after `counter` that no top-level snapshot of `snapshots` is named,
// limits the name to 127 and the description to 255 characters (refusing any more with a
// balloon) and refuses, on Create, a name that a top-level snapshot already has (exactly; no
// tree: any name). The texts are read after DoModal gave IDOK; it sends nothing. UI thread.
class SnapShotDescriptionDialog : public ui::Dialog {
 public:
  static constexpr int kTemplateId = 33397;
  static constexpr int kNameEdit = 3371;
  static constexpr int kDescriptionEdit = 3369;
  static constexpr int kCreateButton = 3370;
  static constexpr int kMaxNameLength = 127;
  static constexpr int kMaxDescriptionLength = 255;

  // `snapshots` may be empty: the proposal then takes the next number and any name passes.
  SnapShotDescriptionDialog(const SharedPtr<SnapShotsTree>& snapshots, uint32_t counter, ui::Window* parent = nullptr);

  const std::string& GetName() const { return name_; }
  const std::string& GetDescription() const { return description_; }
  // No tree, or no top-level snapshot named `name`.
  bool IsNameUnique(const std::string& name) const;

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void OnCreate();

  SharedPtr<SnapShotsTree> snapshots_;
  uint32_t counter_;
  std::string name_, description_;
};
