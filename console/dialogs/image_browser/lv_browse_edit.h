#pragma once

#include <memory>
#include <string>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/window/window.h"

class Connection;
namespace ui {
class Button;
class Edit;
}  // namespace ui

// A path on a storage server as one control: a text box that shows the path (disabled: the
// path changes only through the button or SetText) and a "..." button beside it that opens the
// remote image browser for the control's server through the console controller and puts the
// chosen path into the box. The control's own text is the box's, so a page reads and writes the
// path like the text of an edit box; the keyboard focus goes to the button. UI thread.
class LVBrowseEdit : public ui::Window {
 public:
  static constexpr int kEditId = 33975;
  static constexpr int kButtonId = 33976;
  static constexpr int kButtonWidth = 20;

  LVBrowseEdit();
  ~LVBrowseEdit() override;

  // Creates the control as child `id` of `parent` at `rect` for the server of `connection`.
  bool Create(ui::Window* parent, const ui::Rect& rect, int id, SharedPtr<Connection> connection);

  std::string GetText() const override;
  void SetText(std::string_view text) override;
  ui::Edit* edit() const { return edit_.get(); }
  ui::Button* button() const { return button_.get(); }
  // What the button does: the browser for the server, its chosen path in the box.
  void Browse();

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  void OnSize(int width, int height) override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnDestroy() override;

 private:
  std::unique_ptr<ui::Edit> edit_;
  std::unique_ptr<ui::Button> button_;
  SharedPtr<Connection> connection_;
};
