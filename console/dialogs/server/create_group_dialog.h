#pragma once

#include <map>
#include <string>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class Group;

// Asks for a group's name and description: a server group of the navigation tree, or a target
// group of one server. Creating (mode 1), OK creates the group in the groups manager; renaming
// (mode 0) it only checks, and the caller applies the texts; adding (mode 2) chooses one of the
// server's target groups. OK refuses an empty name, the reserved name of the general group and
// a name that a group has already (server groups with their case, a server's target groups
// without), each with its message, unless the name is the one the dialog opened with; a name or
// description holding a control character is refused also then. Names
// and descriptions hold at most 128 characters. Read after DoModal returned IDOK. UI thread.
class CreateGroupDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplateId = 33391;
  static constexpr int kNameEdit = 3369;
  static constexpr int kDescriptionEdit = 3352;
  static constexpr int kGroupCombo = 3372;
  static constexpr int kRename = 0;
  static constexpr int kCreate = 1;
  static constexpr int kAdd = 2;
  static constexpr int kMaxText = 128;

  CreateGroupDialog(bool serverGroup, int mode, const HostID& server, std::string name, std::string description,
                    ui::Window* parent = nullptr);
  ~CreateGroupDialog() override;

  std::string GetName() const { return name_; }
  std::string GetDescription() const { return description_; }

  void Localize() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void ArrangeControls();
  void FillGroupList();
  void OnGroupSelected();
  bool Validate();
  bool Refuse(const char* messageKey);

  bool serverGroup_;
  int mode_;
  HostID server_;
  std::string name_;
  std::string description_;
  std::string initialName_;
  std::map<std::string, SharedPtr<Group>> groupsByName_;
};
