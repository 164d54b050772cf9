#pragma once

// What the controls' tests share: the console's services over folders of the test's own (the
// built-in English, a registry store of its own), a visible host window, the search for a text
// in markup, and the screenshots' folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "build_tree_paths.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"
#include "tests/support/temporary_folder.h"

namespace controls_testing {

inline void PrepareConsole() {
  static test_support::TemporaryFolder home("lumivane-controls");
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  setenv("LUMIVANE_REGISTRY_DIR", home.Path("registry").c_str(), 1);
  ui::testing::TestApplication();
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
}

// A visible top-level window that the controls of a test live in.
class HostWindow : public ui::Window {
 public:
  explicit HostWindow(int width = 640, int height = 480) {
    ui::testing::TestApplication();
    Create(nullptr, 0, "ControlsHost", "controls", ui::Rect::FromSize(40, 40, width, height), ui::style::kVisible);
  }
  ~HostWindow() override { Destroy(); }
};

// The first text block below `element` whose own text is `text`, else null.
inline const ui::markup::Element* WithText(const ui::markup::Element* element, const std::string& text) {
  if (element == nullptr) return nullptr;
  if (element->type_name() == "TextBlock" && element->GetText() == text) return element;
  for (size_t i = 0; i < element->child_count(); ++i) {
    if (const ui::markup::Element* found = WithText(element->child(i), text)) return found;
  }
  return nullptr;
}

// build/screenshots/<area>/<name>.png, its folder made on the way.
inline std::string ScreenshotPath(const std::string& name, const std::string& area = "dialogs") {
  const std::filesystem::path path =
      std::filesystem::path(LUMIVANE_BINARY_DIR) / "screenshots" / area / (name + ".png");
  std::filesystem::create_directories(path.parent_path());
  return path.string();
}

}  // namespace controls_testing
