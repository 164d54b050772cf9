#pragma once

// The application object of a program with a user interface: start-up and exit around one
// message loop on one UI thread, and the idle processing that keeps command states current.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// The process's one UI application. The thread that constructs it becomes the UI thread: every
// window, dialog and timer lives on it, and other threads reach it only through
// PostToUiThread, InvokeOnUiThread (ui_thread.h) or window messages. Construct exactly one
// (a second construction aborts); the application must outlive every window. Not copyable.
class Application {
 public:
  // `arguments` are the program's command line, the program name first.
  explicit Application(std::vector<std::string> arguments = {});
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  virtual ~Application();

  // The running application, or null before construction and after destruction.
  static Application* Current();

  // Start-up work of the program (UI thread). Returning false ends Run at once, after
  // ExitInstance. The default does nothing and returns true.
  virtual bool InitInstance();

  // Exit work (UI thread), after the message loop has ended; its result is Run's result. The
  // default returns the code handed to Quit.
  virtual int ExitInstance();

  // Idle processing: called on the UI thread each time its queue has run empty, first with
  // count 0 and again with count + 1 while it returns true (at most 100 calls per idle spell).
  // The default, at count 0, refreshes the command states of every top-level window
  // (Window::OnUpdateCommand) and returns false; overrides call it first.
  virtual bool OnIdle(long count);

  // The last-chance handler of an exception that a window procedure let out of a message the
  // loop ran (a posted message, a timer); the loop then goes on. UI thread. The default writes
  // the exception's text to standard error.
  virtual void ProcessWndProcException(const std::exception& error, uint32_t message);

  // A request to end the program (SIGTERM, SIGHUP, or SIGINT unless the program started with it
  // ignored) that arrived during Run; UI thread. The default calls Quit(0), which ends every
  // loop running then, so that ExitInstance still runs.
  virtual void OnTerminationSignal();

  // InitInstance, then the message loop until Quit, then ExitInstance. UI thread only.
  int Run();

  // Ends the message loop of Run with `exit_code`; callable from any thread.
  void Quit(int exit_code);
  int QuitCode() const;

  const std::vector<std::string>& Arguments() const;

  // Runs the idle processing once, as the loop does when its queue runs empty (UI thread).
  void RunIdle();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ui
