#pragma once

// The render protocol of the markup panes, and of the small controls whose markup can also be
// written into another pane's markup (a property row's progress bar). UI thread.

#include <string>

// A pane that rebuilds its markup from its data and hands it to its markup host. A pane without
// a window ignores Render.
class IConsolePageControl {
 public:
  virtual ~IConsolePageControl() = default;
  virtual void Render() = 0;
};

// A control whose markup another pane can embed in its own.
class IConsolePageControlEmbeded : public IConsolePageControl {
 public:
  // Appends the control's markup to `markup`.
  virtual void WriteMarkup(std::string& markup) const = 0;
  // Sets the value the control shows, as text; a value it cannot show leaves it as it was.
  virtual void SetValue(const std::string& value) = 0;
  // The name that CreatePageControlEmbeded makes this control for.
  virtual std::string GetTypeName() const = 0;
};
