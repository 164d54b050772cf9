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

// Carries out a quit the application was asked for (the console's main window asks for one when
// it is destroyed) and readies the toolkit to run modal loops again, which it refuses after a
// quit until its main loop has run: for tests that close one main window and open the next.
// UI thread.
void ForgetQuitRequest();

}  // namespace ui::testing
