#include "platform/ui/menu/menu_templates.h"

#include <QXmlStreamReader>

#include <vector>

namespace ui {

namespace {

class Reader {
 public:
  Reader(std::string_view xml, std::string* error)
      : xml_(QByteArray(xml.data(), static_cast<qsizetype>(xml.size()))), error_(error) {}

  bool Read(std::vector<std::pair<int, Menu>>& out) {
    if (!xml_.readNextStartElement() || xml_.name() != QLatin1String("menus")) {
      return Fail("the document's root element is not 'menus'");
    }
    while (xml_.readNextStartElement()) {
      if (xml_.name() != QLatin1String("menu")) return Fail("unknown element '" + Name() + "' in 'menus'");
      where_ = "menu";
      int id = 0;
      if (!Int("id", id)) return false;
      where_ = "menu " + std::to_string(id);
      Menu menu;
      if (!ReadItems(menu)) return false;
      out.emplace_back(id, std::move(menu));
    }
    if (xml_.hasError()) {
      return Fail("malformed XML at line " + std::to_string(xml_.lineNumber()) + ": " + xml_.errorString().toStdString());
    }
    return true;
  }

 private:
  bool ReadItems(Menu& menu) {
    while (xml_.readNextStartElement()) {
      const std::string name = Name();
      if (name == "separator") {
        menu.AppendSeparator();
        xml_.skipCurrentElement();
      } else if (name == "popup") {
        if (!ReadItems(menu.AppendSubMenu(Text("text")))) return false;
      } else if (name == "item") {
        int id = 0;
        const std::string saved = where_;
        where_ += ", item";
        if (!Int("id", id)) return false;
        bool enabled = true;
        bool checked = false;
        for (const QString& word : xml_.attributes().value(QLatin1String("style")).toString().split(' ', Qt::SkipEmptyParts)) {
          if (word == "disabled") {
            enabled = false;
          } else if (word == "checked") {
            checked = true;
          } else {
            return Fail("unknown style word '" + word.toStdString() + "'");
          }
        }
        where_ = saved;
        menu.AppendCommand(id, Text("text"), enabled, checked);
        xml_.skipCurrentElement();
      } else {
        return Fail("unknown element '" + name + "'");
      }
    }
    return !xml_.hasError() || Fail(xml_.errorString().toStdString());
  }

  std::string Text(const char* name) const { return xml_.attributes().value(QLatin1String(name)).toString().toStdString(); }
  std::string Name() const { return xml_.name().toString().toStdString(); }

  bool Int(const char* name, int& value) {
    if (!xml_.attributes().hasAttribute(QLatin1String(name))) {
      return Fail(std::string("the attribute '") + name + "' is missing");
    }
    bool ok = false;
    const QString text = xml_.attributes().value(QLatin1String(name)).toString();
    value = text.toInt(&ok);
    return ok || Fail(std::string("the attribute '") + name + "' is not a number: '" + text.toStdString() + "'");
  }

  bool Fail(const std::string& what) {
    if (error_ != nullptr) *error_ = (where_.empty() ? "" : where_ + ": ") + what;
    return false;
  }

  QXmlStreamReader xml_;
  std::string* error_;
  std::string where_;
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
  for (auto& [id, menu] : read) Add(id, std::move(menu));
  return true;
}

}  // namespace ui
