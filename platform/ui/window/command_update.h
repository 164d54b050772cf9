#pragma once

// The record with which idle processing asks a window for the state of one command.

namespace ui {

// One command's state as the owner's update handler decides it. The handler sets only what it
// cares about; what it leaves alone keeps the control's present state.
class CommandUpdate {
 public:
  explicit CommandUpdate(int command_id) : id_(command_id) {}
  // The update of the control at `index` of the command bar `bar_id`.
  CommandUpdate(int command_id, int bar_id, int index) : id_(command_id), bar_id_(bar_id), index_(index) {}

  int id() const { return id_; }
  // The bar and the index of the control being updated; 0 and -1 for a menu's command.
  int bar_id() const { return bar_id_; }
  int index() const { return index_; }
  void Enable(bool enabled) {
    enabled_ = enabled;
    enable_set_ = true;
  }
  // 0 unchecked, 1 checked, 2 indeterminate.
  void SetCheck(int state) {
    check_ = state;
    check_set_ = true;
  }

  bool enable_set() const { return enable_set_; }
  bool enabled() const { return enabled_; }
  bool check_set() const { return check_set_; }
  int check() const { return check_; }

 private:
  int id_;
  int bar_id_ = 0;
  int index_ = -1;
  bool enabled_ = true;
  bool enable_set_ = false;
  int check_ = 0;
  bool check_set_ = false;
};

}  // namespace ui
