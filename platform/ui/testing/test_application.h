#pragma once

// The application that GUI tests run in.

namespace ui {
class Application;
}

namespace ui::testing {

// The process's application for tests, made on first use (with the offscreen platform unless
// QT_QPA_PLATFORM names another) and kept for the rest of the process. UI thread: the thread
// of the first call.
Application& TestApplication();

}  // namespace ui::testing
