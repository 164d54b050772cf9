/*
 * Control tests make their controls children of this window, act on them, and then read the public
 * vectors, which the protected overrides fill in order of arrival. OnCommand and OnNotify report
 * what they get as handled by returning true. Recording comes before on_notify runs, so a change
 * that the handler refuses is still found in list_notices.
 */
#pragma once

// A parent window for control tests that records the commands and notifications it gets, and
// may refuse list item changes.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/controls/notifications.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace ui::test_support {

class ParentWindow : public Window {
 public:
  // The test application comes first, because Qt widgets cannot be made before an application
  // object exists.
  ParentWindow() {
    testing::TestApplication();
    Create(nullptr, 0, "TestParent", "parent", Rect::FromSize(0, 0, 400, 300), style::kVisible);
  }
  ~ParentWindow() override { Destroy(); }

  struct Command {
    int id;
    int code;
    bool operator==(const Command&) const = default;
  };
  std::vector<Command> commands;
  std::vector<NotifyListView> list_notices;
  std::vector<int> header_clicks;
  std::vector<std::pair<int, int>> scrolls;  // code, position
  std::function<intptr_t(NotifyHeader&)> on_notify;

  std::vector<Command> CommandsWithCode(int code) const {
    std::vector<Command> out;
    for (const Command& c : commands) {
      if (c.code == code) out.push_back(c);
    }
    return out;
  }

 protected:
  bool OnCommand(int id, int code, Window*) override {
    commands.push_back({id, code});
    return true;
  }
  bool OnNotify(NotifyHeader& header, intptr_t& result) override {
    if (header.code == nm::kListItemChanging || header.code == nm::kListItemChanged) {
      // The code tells which larger structure the header begins; the copy outlives the sender's
      // notice.
      list_notices.push_back(*reinterpret_cast<NotifyListView*>(&header));
    }
    if (header.code == nm::kHeaderItemClick) header_clicks.push_back(reinterpret_cast<NotifyHeaderClick*>(&header)->item);
    // Without a handler, `result` stays as the caller set it.
    if (on_notify) result = on_notify(header);
    return true;
  }
  void OnScroll(bool, int code, int position, Window*) override { scrolls.emplace_back(code, position); }
};

}  // namespace ui::test_support
