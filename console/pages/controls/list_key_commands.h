#pragma once

// The keys a console list hands its page as commands: Insert adds, Enter changes and Delete
// removes the focused entry. A held key repeats; only its first press counts, so holding Delete
// never removes one entry after another.
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/window/virtual_keys.h"

struct ListKeyCommands {
  int add = 0;
  int modify = 0;
  int remove = 0;
};

// The command `notice`'s key stands for, or 0 for any other key and for a repeat.
inline int CommandOfListKey(const ui::NotifyReport& notice, const ListKeyCommands& commands) {
  if (notice.repeated) return 0;
  switch (notice.key) {
    case ui::vk::kReturn: return commands.modify;
    case ui::vk::kInsert: return commands.add;
    case ui::vk::kDelete: return commands.remove;
    default: return 0;
  }
}
