/*
 * Keeps a process-wide table from control type names to factories and makes controls from it.
 * Names are lowered both when stored and when looked up, and one mutex guards the table for both.
 */
#include "platform/ui/dialog/control_factory.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/ui/controls/animated_picture.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/date_time.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/picture.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/radio_button.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/controls/spin.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/controls/tree_view.h"

namespace ui {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

template <typename T>
ControlFactory Make() {
  return [] { return std::make_unique<T>(); };
}

std::mutex g_mutex;
// The table is built on the first call, so a registration made while other globals are still being
// initialised already finds the standard types. Callers hold g_mutex for as long as they use the
// returned reference.
std::map<std::string, ControlFactory>& Factories() {
  static std::map<std::string, ControlFactory> factories = {
      {"static", Make<StaticText>()},     {"picture", Make<Picture>()},         {"groupbox", Make<GroupBox>()},
      {"button", Make<Button>()},         {"checkbox", Make<CheckBox>()},       {"radiobutton", Make<RadioButton>()},
      {"edit", Make<Edit>()},             {"combobox", Make<ComboBox>()},       {"listbox", Make<ListBox>()},
      {"listview", Make<ListView>()},     {"progress", Make<ProgressBar>()},    {"slider", Make<Slider>()},
      {"spin", Make<Spin>()},             {"ipaddress", Make<IpAddress>()},     {"datetime", Make<DateTime>()},
      {"animation", Make<AnimatedPicture>()}, {"tree", Make<TreeView>()},
  };
  return factories;
}

}  // namespace

void RegisterControlClass(std::string_view type, ControlFactory factory) {
  std::lock_guard lock(g_mutex);
  Factories()[Lower(type)] = std::move(factory);
}

// The factory runs with the lock held. It must not call RegisterControlClass or this function,
// since std::mutex cannot be locked twice by one thread. An unknown name gives null, which
// Dialog::Build reports as an error.
std::unique_ptr<Control> CreateControlOfType(std::string_view type) {
  std::lock_guard lock(g_mutex);
  auto found = Factories().find(Lower(type));
  return found == Factories().end() ? nullptr : found->second();
}

}  // namespace ui
