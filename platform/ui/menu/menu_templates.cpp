/*
 * Parses XML menu documents into Menu trees and keeps them by id behind a mutex. LoadXml hands the
 * text to a Reader, whose ReadItems calls itself for nested popups and ReadItem for commands. The
 * menus reach the registry only after the whole document has parsed.
 */
#include "platform/ui/menu/menu_templates.h"

#include <vector>

#include "platform/ui/window/template_document_reader.h"

namespace ui {

namespace {

class Reader : public TemplateDocumentReader {
 public:
  using TemplateDocumentReader::TemplateDocumentReader;

  bool Read(std::vector<std::pair<int, Menu>>& out) {
    if (!OpenRoot("menus")) return false;
    while (xml_.readNextStartElement()) {
      if (xml_.name() != QLatin1String("menu")) return Fail("unknown element '" + Name() + "' in 'menus'");
      // A bare prefix until the id is known: a menu without one fails as "menu: ...", later errors
      // as "menu 131: ...".
      where_ = "menu";
      int id = 0;
      if (!Int("id", id)) return false;
      where_ = "menu " + std::to_string(id);
      Menu menu;
      if (!ReadItems(menu)) return false;
      out.emplace_back(id, std::move(menu));
    }
    return FinishDocument();
  }

 private:
  bool ReadItems(Menu& menu) {
    while (xml_.readNextStartElement()) {
      const std::string name = Name();
      if (name == "separator") {
        menu.AppendSeparator();
        xml_.skipCurrentElement();
      } else if (name == "popup") {
        // The caption is read while the parser still stands on the popup's start tag; the
        // recursion then consumes everything up to its end tag.
        if (!ReadItems(menu.AppendSubMenu(Text("text")))) return false;
      } else if (name == "item") {
        if (!ReadItem(menu)) return false;
      } else {
        return Fail("unknown element '" + name + "'");
      }
    }
    // The loop ends on malformed XML as well as on the end tag, so the two are told apart here.
    return !xml_.hasError() || Fail(xml_.errorString().toStdString());
  }

  bool ReadItem(Menu& menu) {
    const std::string menu_where = where_;
    where_ += ", item";
    int id = 0;
    if (!Int("id", id)) return false;
    bool enabled = true;
    bool checked = false;
    for (const QString& word : StyleWords()) {
      if (word == "disabled") {
        enabled = false;
      } else if (word == "checked") {
        checked = true;
      } else {
        return Fail("unknown style word '" + word.toStdString() + "'");
      }
    }
    // Put back on success only: errors above keep ", item", and siblings do not pile it up.
    where_ = menu_where;
    menu.AppendCommand(id, Text("text"), enabled, checked);
    xml_.skipCurrentElement();
    return true;
  }
};

}  // namespace

MenuTemplateRegistry& MenuTemplateRegistry::Instance() {
  static MenuTemplateRegistry registry;
  return registry;
}

void MenuTemplateRegistry::Add(int menu_id, Menu menu) {
  std::lock_guard lock(mutex_);
  menus_[menu_id] = std::move(menu);
}

std::optional<Menu> MenuTemplateRegistry::Find(int menu_id) const {
  std::lock_guard lock(mutex_);
  auto found = menus_.find(menu_id);
  if (found == menus_.end()) return std::nullopt;
  return found->second;
}

bool MenuTemplateRegistry::LoadXml(std::string_view xml, std::string* error) {
  std::vector<std::pair<int, Menu>> read;
  if (!Reader(xml, error).Read(read)) return false;
  // A repeated menu id replaces the earlier menu. Each Add locks separately, so a Find on another
  // thread may see some of the menus before the rest.
  for (auto& [id, menu] : read) Add(id, std::move(menu));
  return true;
}

}  // namespace ui
