#pragma once

// What shows the progress of work that runs elsewhere: a progress dialog hands it to the work,
// which reports through it from its own thread.
class IProgressController {
 public:
  virtual ~IProgressController() = default;
  // The work's progress in percent. Any thread.
  virtual void SetProgress(int percent) = 0;
};

// The same for an asynchronous operation, which also says when it is over.
class IAsyncOperationController : public IProgressController {
 public:
  // The operation is over. Any thread.
  virtual void SetCompleted() = 0;
};
