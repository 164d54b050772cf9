#pragma once

// Windows as objects: a window has a handle, an id, a class name and a text, lives on the UI
// thread, and receives messages through one window procedure that dispatches to handlers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window/command_update.h"
#include "platform/ui/window/geometry.h"
#include "platform/ui/window/messages.h"

namespace ui {

// Style bits of a window created with Window::Create.
namespace style {
inline constexpr uint32_t kVisible = 0x1;
inline constexpr uint32_t kDisabled = 0x2;
inline constexpr uint32_t kPopup = 0x4;       // a top-level window (owned by `parent` if any)
inline constexpr uint32_t kCaption = 0x8;     // with a title bar
inline constexpr uint32_t kToolWindow = 0x10; // no taskbar entry, thin frame
inline constexpr uint32_t kTopMost = 0x20;
}  // namespace style

// A window. The object and its on-screen window are separate, as on the platform: the object
// is created first, Create (or a subclass's own creation) makes the window, Destroy (or the
// object's destructor) removes it; the object may outlive its window. Every call is made on the
// UI thread except Post, Send, IsWindow and the static lookups, which any thread may call. A
// window's children are destroyed with it. The destructor destroys a window that still exists,
// but by then the subclass is gone: a subclass whose OnDestroy or OnFinalMessage must run
// destroys its window in its own destructor. Not copyable.
//
// Messages: WindowProc receives every message; the default dispatches commands (msg::kCommand)
// to OnCommand, notifications (msg::kNotify) to OnNotify, and so on, after consulting the
// routes registered with OnCommandRange, OnNotifyRange and OnMessage, which play the part of a
// message map. Unhandled messages return 0.
class Window {
 public:
  Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  // Creates a plain window: a child of `parent` at `rect` (parent client coordinates), or a
  // top-level window at `rect` (screen coordinates) when `parent` is null or `style` has
  // kPopup. The class name is what Find matches. False when the window already exists.
  bool Create(Window* parent, int id, std::string_view class_name, std::string_view text,
              const Rect& rect, uint32_t window_style);

  // Removes the window: the window gets msg::kDestroy, then its children are destroyed, its
  // timers stop, its handle becomes invalid, and OnFinalMessage runs last. Nothing happens
  // when the window does not exist.
  void Destroy();

  bool IsCreated() const;
  WindowHandle handle() const;
  int id() const;
  void SetId(int id);
  const std::string& class_name() const;
  Window* parent() const;
  std::vector<Window*> Children() const;

  // The direct child with this id, or null.
  Window* GetDlgItem(int id) const;

  virtual std::string GetText() const;
  virtual void SetText(std::string_view text);
  // The size `text` takes on one line in the window's font; empty before the window exists.
  Size GetTextExtent(std::string_view text) const;
  // The height `text` takes word-wrapped to `width` pixels in the window's font; 0 before the
  // window exists.
  int GetWrappedTextHeight(std::string_view text, int width) const;
  // The window's font: `font`'s family when the system has it (else its default family), its
  // cell height in pixels and its weight (400 normal, 700 bold). Nothing before the window
  // exists. The font the window shows now; the default one before the window exists.
  struct TextFont {
    std::string family;
    int pixel_height = 0;
    int weight = 400;
  };
  void SetTextFont(const TextFont& font);
  TextFont GetTextFont() const;

  void Show(bool show);
  bool IsVisible() const;  // shown itself and all its ancestors shown
  void Enable(bool enable);
  bool IsEnabled() const;
  void SetFocus();
  bool HasFocus() const;
  void BringToFront();

  // Position in the parent's client coordinates (screen coordinates for top-level windows).
  Rect GetRect() const;
  Rect GetScreenRect() const;
  Size GetClientSize() const;
  void Move(const Rect& rect);
  void Resize(int width, int height);
  Point ClientToScreen(Point p) const;

  // Runs the window procedure synchronously: directly on the UI thread, otherwise the calling
  // thread waits until the UI thread has handled it (also while the UI thread sits in a modal
  // loop). Returns the handler's result, 0 when the window is gone.
  intptr_t Send(uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
  // Queues the message for the window; false when the window does not exist. A message for a
  // window destroyed before it arrives is dropped.
  bool Post(uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
  static intptr_t Send(WindowHandle target, uint32_t message, uintptr_t wparam = 0,
                       intptr_t lparam = 0);
  static bool Post(WindowHandle target, uint32_t message, uintptr_t wparam = 0,
                   intptr_t lparam = 0);
  // On the UI thread as Send; from another thread as Post (the caller does not wait). False
  // when the window does not exist.
  static bool SendNotify(WindowHandle target, uint32_t message, uintptr_t wparam = 0,
                         intptr_t lparam = 0);

  // Timers: msg::kTimer with the id reaches the window every period, on the UI thread,
  // measured on the os clock. Setting an existing id restarts it. False without a window.
  bool SetTimer(uintptr_t timer_id, uint32_t period_ms);
  bool KillTimer(uintptr_t timer_id);
  bool HasTimer(uintptr_t timer_id) const;

  // Any thread: whether the handle names a live window.
  static bool IsWindow(WindowHandle handle);
  // UI thread: the window of a handle, or null.
  static Window* FromHandle(WindowHandle handle);
  // UI thread: the window that has the keyboard focus, 0 when none of ours has it.
  static WindowHandle Focused();
  // Any thread: the first top-level window (in creation order) whose class name and text equal
  // the given ones; an empty argument matches anything. 0 when none.
  static WindowHandle Find(std::string_view class_name, std::string_view text);
  // UI thread: every top-level window in creation order.
  static std::vector<Window*> TopLevelWindows();
  // UI thread: the window the user works in, the modal one first, or null when none of ours is
  // active.
  static Window* GetActiveWindow();

  // Message-map entries. A command route runs for msg::kCommand from a control whose id lies
  // in [first_id, last_id] with the given notification code (kAnyCode for all); a notify
  // route likewise for msg::kNotify, its result becoming the message's result; a message
  // route for one message number. Routes run before the virtual handlers; the first matching
  // route handles the message.
  static constexpr int kAnyCode = 0x7FFFFFFF;
  void OnCommandRange(int first_id, int last_id, int code, std::function<void(int id)> handler);
  void OnNotifyRange(int first_id, int last_id, int code,
                     std::function<intptr_t(NotifyHeader&)> handler);
  void OnMessage(uint32_t message, std::function<intptr_t(uintptr_t, intptr_t)> handler);

  // The window procedure. Overrides handle what they need and call the base for the rest.
  virtual intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam);

  // Idle processing: asks the window's update handlers for the state of every command control
  // among its descendants and applies it (see OnUpdateCommand).
  void UpdateCommandStates();

  // For controls that carry a command (buttons, check boxes): whether idle processing asks the
  // parent for their state, and how the state is applied.
  virtual bool IsCommandSource() const;
  virtual void ApplyCommandUpdate(const CommandUpdate& update);

 protected:
  // Handlers the default window procedure calls. A handler returning bool returns whether it
  // handled the message.
  virtual bool OnCommand(int id, int code, Window* control);
  virtual bool OnNotify(NotifyHeader& header, intptr_t& result);
  virtual void OnTimer(uintptr_t timer_id);
  // The close request (close box, msg::kClose); the default destroys the window.
  virtual void OnClose();
  virtual void OnDestroy();
  virtual void OnScroll(bool horizontal, int code, int position, Window* control);
  virtual bool OnCopyData(WindowHandle sender, const CopyData& data);
  virtual void OnShowWindow(bool shown);
  virtual void OnSize(int width, int height);
  // The update handler of one command of a child control; the default leaves it alone.
  virtual void OnUpdateCommand(CommandUpdate& update);
  // Runs after the window is gone; an object that owns itself may delete itself here.
  virtual void OnFinalMessage();

 public:
  // For the UI layer's own sources: the native side of the window.
  struct Native;
  Native& native() const;

 private:
  std::unique_ptr<Native> native_;
};

}  // namespace ui
