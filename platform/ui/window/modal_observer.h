#pragma once

// The hook through which test support sees every modal run of the layer: dialogs, property
// sheets and wizards, task dialogs and message boxes, file dialogs, pop-up menus.

namespace ui {

class Window;
class Dialog;
class TaskDialog;
class FileDialog;
class PopupMenu;

// One modal run that has started: exactly one of the pointers is set; they stay valid until
// the run ends.
struct ModalRun {
  Dialog* dialog = nullptr;
  TaskDialog* task_dialog = nullptr;
  FileDialog* file_dialog = nullptr;
  PopupMenu* popup_menu = nullptr;
};

// Receives each modal run on the UI thread, from inside its modal loop, once the window is
// shown and initialised. Whatever the observer does (read controls, press buttons, end the
// run) happens as if a user did it.
class ModalObserver {
 public:
  virtual ~ModalObserver() = default;
  virtual void OnModalShown(const ModalRun& run) = 0;
  // The run has ended and the layer has cleaned up after it, on the UI thread, right before
  // the call that ran it returns. An exception thrown here leaves that call.
  virtual void OnModalEnded(const ModalRun& run) { (void)run; }
};

// Installs the process's observer (null removes it); returns the previous one. UI thread.
ModalObserver* SetModalObserver(ModalObserver* observer);

// For the layer's modal runs: queues the observer's call so that it runs inside the loop that
// is about to start; a call still queued when its run has ended is dropped, and one that comes
// while a run announced after it is on waits for that run to end (a wait that opened while the
// run was being set up). Nothing happens without an observer.
void AnnounceModalRun(const ModalRun& run);

// For the layer's modal runs, after AnnounceModalRun, once the run's loop has returned and the
// run is cleaned up: tells the observer, and passes on what it throws.
void EndModalRun(const ModalRun& run);

}  // namespace ui
