#pragma once

// Top-level windows that other processes of the same user on the same display can find and
// talk to: a published window is found by its class name (and text) and gets posted commands,
// copy data and the request to come to the front, as the platform's windows of one desktop do
// across processes. The carrier is a local socket per published window in the folder of the
// user's desktop session (os/desktop_session.h) under the user's own runtime folder
// ($XDG_RUNTIME_DIR/lumivane-windows/SESSION, else /tmp/lumivane-windows-<uid>/SESSION), folders
// only its user may enter; the socket itself has mode 0600, and a connection whose peer (by its
// credentials) runs as another user is closed unanswered.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ui {

class Window;

// The most copy data one message carries.
inline constexpr uint32_t kMaxRemoteCopyData = 4 * 1024 * 1024;

// Publishes `window` from construction until destruction (or until the window is destroyed):
// requests arrive on the UI thread, a command as msg::kCommand posted to the window, copy data
// as a sent msg::kCopyData (sender handle 0) whose result goes back to the sender. A request
// that is malformed, too large or too slow (2 s) is dropped without reaching the window.
// Construct and destroy on the UI thread; failure leaves it unpublished with error() saying
// why. Not copyable.
class PublishedWindow {
 public:
  explicit PublishedWindow(Window& window);
  ~PublishedWindow();
  PublishedWindow(const PublishedWindow&) = delete;
  PublishedWindow& operator=(const PublishedWindow&) = delete;

  bool published() const;
  const std::string& error() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A published window of another process, as Find found it (this process's own windows are
// Window::Find's). Any thread; each call is one short exchange that fails (false, nullopt)
// when the window has gone.
class RemoteWindow {
 public:
  // The first published window of another process whose class name is `class_name` and,
  // unless `text` is empty, whose text is `text`; nullopt when none answers. Entries of
  // processes that have ended are removed on the way.
  static std::optional<RemoteWindow> Find(std::string_view class_name, std::string_view text = {});

  const std::string& class_name() const { return class_name_; }
  const std::string& text() const { return text_; }

  // Posts msg::kCommand with `command` and `code` (no control); true once the window's
  // process has queued it.
  bool PostCommand(int command, int code = 0) const;
  // Sends msg::kCopyData and waits for the window's result; nullopt when the data is larger than
  // kMaxRemoteCopyData or the window did not answer.
  std::optional<intptr_t> SendCopyData(uintptr_t kind, std::span<const uint8_t> data) const;
  // Asks the window to come to the front.
  bool BringToForeground() const;

 private:
  RemoteWindow(std::string path, std::string class_name, std::string text)
      : path_(std::move(path)), class_name_(std::move(class_name)), text_(std::move(text)) {}
  std::string path_;
  std::string class_name_;
  std::string text_;
};

// The folder of the published windows' sockets of this desktop session, made (mode 0700, with
// the user's folder above it) when missing; an empty text with `error` set when either cannot
// be made or is not the user's own.
std::string RemoteWindowFolder(std::string* error);

}  // namespace ui
