#pragma once

// Binding of the UI-thread dispatcher to the application's lifetime (application.cpp only).

namespace ui::native {

// Makes the calling thread the UI thread and starts accepting queued work.
void BindUiThread();

// Stops accepting work; queued work is dropped and waiting callers are released.
void UnbindUiThread();

}  // namespace ui::native
