#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ui {

// The UI kit's translated resources of one language: the texts of the kit's own strings and
// dialogs, read from an XML resource file that ships beside the program for each language:
//
//   <resources language="de-de">
//     <string id="57344">Abbrechen</string>
//     <dialog id="9000" caption="Suchen"><control id="1" text="Weitersuchen"/></dialog>
//   </resources>
//
// The first entry of an id is kept. A file that is missing, not well-formed or not of this form
// leaves the manager unloaded. A manager never changes after construction, so any thread may
// read it.
class XmlResourceManager {
 public:
  explicit XmlResourceManager(std::string path);
  XmlResourceManager(const XmlResourceManager&) = delete;
  XmlResourceManager& operator=(const XmlResourceManager&) = delete;

  // Whether the file was read.
  bool IsLoaded() const { return loaded_; }
  const std::string& GetPath() const { return path_; }
  // The language the file names (its root's "language" attribute).
  const std::string& GetLanguage() const { return language_; }

  // Nothing when the file has no such entry.
  std::optional<std::string> LoadString(uint32_t id) const;
  std::optional<std::string> GetDialogCaption(uint32_t dialogId) const;
  std::optional<std::string> GetControlText(uint32_t dialogId, uint32_t controlId) const;

 private:
  bool Read();

  std::string path_;
  bool loaded_ = false;
  std::string language_;
  std::map<uint32_t, std::string> strings_;
  std::map<uint32_t, std::string> dialogCaptions_;
  std::map<std::pair<uint32_t, uint32_t>, std::string> controlTexts_;
};

// Makes `manager` the kit's current resource manager when it loaded and answers true; answers
// false and keeps the current one when it did not. Any thread.
bool SetResourceManager(std::unique_ptr<XmlResourceManager> manager);

// The current resource manager; null until one is installed and after CloseResourceManager
// (the kit's built-in texts then apply). Any thread.
std::shared_ptr<const XmlResourceManager> GetResourceManager();

// Releases the current resource manager. Any thread.
void CloseResourceManager();

}  // namespace ui
