#pragma once

#include <cstdint>

// Posted to a server's configuration page (the page with view id 1144) with a task's id in
// wparam: the page opens that task. Pages that link to a server's task (the storage tiles'
// icons) post it without knowing the page's class.
inline constexpr uint32_t kSelectConfigurationTaskMessage = 0x8000 + 25;
