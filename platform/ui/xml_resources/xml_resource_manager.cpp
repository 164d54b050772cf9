/*
 * Loads the translated texts of one resource file into maps and keeps one loaded manager as the
 * current one of the process. Parsing happens wholly in the constructor and the lookups only
 * search the maps afterwards, which is why they take no lock. The current manager is a shared
 * pointer behind a mutex: installing, taking and closing all lock it, and a caller that took the
 * manager keeps it alive on its own.
 */
#include "platform/ui/xml_resources/xml_resource_manager.h"

#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <mutex>

namespace ui {
namespace {

struct CurrentManager {
  std::mutex lock;
  std::shared_ptr<const XmlResourceManager> manager;
};

CurrentManager& Current() {
  // Built at the first call. The language makes that initialisation thread-safe, so the mutex
  // exists before anyone locks it.
  static CurrentManager current;
  return current;
}

std::optional<uint32_t> IdOf(const QXmlStreamAttributes& attributes, const char* name) {
  bool ok = false;
  // A missing attribute reads as empty text, which fails the conversion just as "not-a-number"
  // does.
  const uint32_t id = attributes.value(QString::fromLatin1(name)).toUInt(&ok);
  return ok ? std::optional<uint32_t>(id) : std::nullopt;
}

std::string Utf8(QStringView text) { return text.toString().toStdString(); }

template <class Map, class Key>
std::optional<std::string> Find(const Map& map, const Key& key) {
  const auto found = map.find(key);
  return found == map.end() ? std::nullopt : std::optional<std::string>(found->second);
}

}  // namespace

XmlResourceManager::XmlResourceManager(std::string path) : path_(std::move(path)) {
  loaded_ = Read();
  // An error can come after entries were stored, so the maps are emptied and an unloaded manager
  // finds nothing.
  if (!loaded_) {
    strings_.clear();
    dialogCaptions_.clear();
    controlTexts_.clear();
  }
}

bool XmlResourceManager::Read() {
  QFile file(QString::fromStdString(path_));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader reader(&file);
  if (!reader.readNextStartElement() || reader.name() != QLatin1String("resources")) return false;
  language_ = Utf8(reader.attributes().value(QLatin1String("language")));
  while (reader.readNextStartElement()) {
    const QXmlStreamAttributes attributes = reader.attributes();
    const std::optional<uint32_t> id = IdOf(attributes, "id");
    if (reader.name() == QLatin1String("string")) {
      // The text is read even without a usable id, because that is what moves the reader past the
      // element. A child element inside it counts as an error and leaves the file unloaded.
      const std::string text = Utf8(reader.readElementText());
      if (id) strings_.emplace(*id, text);
    } else if (reader.name() == QLatin1String("dialog")) {
      if (id && attributes.hasAttribute(QLatin1String("caption"))) {
        dialogCaptions_.emplace(*id, Utf8(attributes.value(QLatin1String("caption"))));
      }
      while (reader.readNextStartElement()) {
        const std::optional<uint32_t> control = IdOf(reader.attributes(), "id");
        if (id && control && reader.name() == QLatin1String("control")) {
          // The key is the pair, so two dialogs may use the same control id: control 1 of dialog
          // 9000 is kept under (9000, 1).
          controlTexts_.emplace(std::make_pair(*id, *control),
                                Utf8(reader.attributes().value(QLatin1String("text"))));
        }
        reader.skipCurrentElement();
      }
    } else {
      reader.skipCurrentElement();
    }
  }
  return !reader.hasError();
}

std::optional<std::string> XmlResourceManager::LoadString(uint32_t id) const {
  return Find(strings_, id);
}

std::optional<std::string> XmlResourceManager::GetDialogCaption(uint32_t dialogId) const {
  return Find(dialogCaptions_, dialogId);
}

std::optional<std::string> XmlResourceManager::GetControlText(uint32_t dialogId,
                                                              uint32_t controlId) const {
  return Find(controlTexts_, std::make_pair(dialogId, controlId));
}

bool SetResourceManager(std::unique_ptr<XmlResourceManager> manager) {
  if (manager == nullptr || !manager->IsLoaded()) return false;
  CurrentManager& current = Current();
  std::lock_guard<std::mutex> guard(current.lock);
  current.manager = std::move(manager);
  return true;
}

std::shared_ptr<const XmlResourceManager> GetResourceManager() {
  CurrentManager& current = Current();
  std::lock_guard<std::mutex> guard(current.lock);
  return current.manager;
}

void CloseResourceManager() {
  CurrentManager& current = Current();
  std::lock_guard<std::mutex> guard(current.lock);
  current.manager.reset();
}

}  // namespace ui
