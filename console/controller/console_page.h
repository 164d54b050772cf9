#pragma once

#include <cstdint>

// A page that the main window shows. The main frame owns its pages and hands the current one
// to the front controller; the job manager posts its refresh message to the page's window.
// UI thread.
class ConsolePage {
 public:
  virtual ~ConsolePage() = default;
  // The page's window (ui::WindowHandle), 0 while it has none.
  virtual std::uint64_t GetSafeHwnd() const = 0;
};
