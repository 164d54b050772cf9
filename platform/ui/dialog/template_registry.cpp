/*
 * Turns template documents into DialogTemplate values and keeps them in a map guarded by one
 * mutex. Parsing runs without the lock and fills a scratch vector; only a document read to its end
 * is handed on, to the caller's vector or, through Add, to the map. Lookups hand out copies, so no
 * reference into the map leaves the lock.
 */
#include "platform/ui/dialog/template_registry.h"


#include <map>

#include "platform/ui/controls/control_style.h"
#include "platform/ui/window/template_document_reader.h"

namespace ui {

namespace {

const std::map<std::string, uint32_t>& ControlStyleWords() {
  // Built on the first call and shared afterwards. The keys must be lower case, because Style
  // lowers each word before the lookup.
  static const std::map<std::string, uint32_t> words = {
      {"hidden", cs::kHidden},         {"disabled", cs::kDisabled},       {"group", cs::kGroup},
      {"tabstop", cs::kTabStop},       {"default", cs::kDefault},         {"multiline", cs::kMultiline},
      {"readonly", cs::kReadOnly},     {"password", cs::kPassword},       {"number", cs::kNumber},
      {"center", cs::kCenter},         {"right", cs::kRight},             {"sort", cs::kSort},
      {"dropdownlist", cs::kDropDownList}, {"multiselect", cs::kMultiSelect},
      {"checkboxes", cs::kCheckBoxes}, {"noheader", cs::kNoHeader},       {"vertical", cs::kVertical},
      {"border", cs::kBorder},         {"threestate", cs::kThreeState},   {"timeformat", cs::kTimeFormat},
      {"notify", cs::kNotify},         {"etchedline", cs::kEtchedLine},   {"autoticks", cs::kAutoTicks},
      {"setbuddyint", cs::kSetBuddyInt}, {"gridlines", cs::kGridLines},   {"fullrowselect", cs::kFullRowSelect},
      {"ownerdraw", cs::kOwnerDraw},   {"ownerdrawfixed", cs::kOwnerDrawFixed},
      {"ownerdrawvariable", cs::kOwnerDrawVariable},
  };
  return words;
}

const std::map<std::string, uint32_t>& DialogStyleWords() {
  static const std::map<std::string, uint32_t> words = {
      {"nocaption", ds::kNoCaption}, {"thinborder", ds::kThinBorder}, {"noclosebox", ds::kNoCloseBox},
  };
  return words;
}

// Walks the document with one forward pass over `xml_`. `where_` holds the place being read and
// becomes the prefix of an error message, so it has to be updated before each attribute is read.
class Reader : public TemplateDocumentReader {
 public:
  using TemplateDocumentReader::TemplateDocumentReader;

  // On failure `out` keeps the dialogs read so far, which is why the callers pass a vector they
  // can throw away.
  bool Read(std::vector<DialogTemplate>& out) {
    if (!OpenRoot("dialogs")) return false;
    while (xml_.readNextStartElement()) {
      if (xml_.name() != QLatin1String("dialog")) return Fail("unknown element '" + Name() + "' in 'dialogs'");
      DialogTemplate dialog;
      if (!ReadDialog(dialog)) return false;
      out.push_back(std::move(dialog));
    }
    return FinishDocument();
  }

 private:
  bool ReadDialog(DialogTemplate& dialog) {
    // The number is not known yet, so a bad id is reported as "dialog: ..." and later errors as
    // "dialog 170: ...".
    where_ = "dialog";
    if (!Int("id", dialog.id)) return false;
    where_ = "dialog " + std::to_string(dialog.id);
    if (!Int("width", dialog.width) || !Int("height", dialog.height)) return false;
    dialog.caption = Text("caption");
    if (Has("font")) dialog.font_name = Text("font");
    // The size may be left out; the template's default of 8 points then stays.
    if (!Int("size", dialog.font_size, false)) return false;
    if (!Style(DialogStyleWords(), dialog.style)) return false;
    // Each control's prefix is built from this copy, so "control 2" does not pile up behind
    // "control 1".
    const std::string dialog_where = where_;
    while (xml_.readNextStartElement()) {
      if (xml_.name() != QLatin1String("control")) return Fail("unknown element '" + Name() + "'");
      ControlTemplate control;
      where_ = dialog_where + ", control";
      if (!Int("id", control.id)) return false;
      where_ = dialog_where + ", control " + std::to_string(control.id);
      control.type = Text("type");
      if (control.type.empty()) return Fail("the attribute 'type' is missing");
      control.text = Text("text");
      if (!Int("x", control.rect.x) || !Int("y", control.rect.y) || !Int("width", control.rect.width) ||
          !Int("height", control.rect.height) || !Style(ControlStyleWords(), control.style)) {
        return false;
      }
      dialog.controls.push_back(std::move(control));
      // Moves past the control's end tag. Without it the next readNextStartElement would meet that
      // end tag, return false and end the loop after one control.
      xml_.skipCurrentElement();
      where_ = dialog_where;
    }
    // The loop ends the same way at the dialog's end tag and at malformed XML; only the reader's
    // error state tells them apart.
    return !xml_.hasError() || Fail(xml_.errorString().toStdString());
  }

  bool Style(const std::map<std::string, uint32_t>& words, uint32_t& style) {
    for (const QString& part : StyleWords()) {
      auto found = words.find(part.toLower().toStdString());
      if (found == words.end()) return Fail("unknown style word '" + part.toStdString() + "'");
      // Words combine by OR, so their order and repetitions do not matter.
      style |= found->second;
    }
    return true;
  }
};

}  // namespace

bool ParseDialogTemplates(std::string_view xml, std::vector<DialogTemplate>& out, std::string* error) {
  std::vector<DialogTemplate> read;
  if (!Reader(xml, error).Read(read)) return false;
  // Appends, so entries the caller already had in `out` stay in front.
  for (auto& dialog : read) out.push_back(std::move(dialog));
  return true;
}

DialogTemplateRegistry& DialogTemplateRegistry::Instance() {
  static DialogTemplateRegistry registry;
  return registry;
}

void DialogTemplateRegistry::Add(DialogTemplate dialog) {
  std::lock_guard lock(mutex_);
  const int id = dialog.id;
  templates_[id] = std::move(dialog);
}

bool DialogTemplateRegistry::Remove(int template_id) {
  std::lock_guard lock(mutex_);
  return templates_.erase(template_id) > 0;
}

std::optional<DialogTemplate> DialogTemplateRegistry::Find(int template_id) const {
  std::lock_guard lock(mutex_);
  auto found = templates_.find(template_id);
  if (found == templates_.end()) return std::nullopt;
  // The copy is made before the lock is released.
  return found->second;
}

bool DialogTemplateRegistry::Contains(int template_id) const {
  std::lock_guard lock(mutex_);
  return templates_.contains(template_id);
}

bool DialogTemplateRegistry::LoadXml(std::string_view xml, std::string* error) {
  std::vector<DialogTemplate> read;
  if (!ParseDialogTemplates(xml, read, error)) return false;
  // Add takes the non-recursive mutex itself, so it must not be held here. Of two dialogs with one
  // id in a document, the later stays.
  for (auto& dialog : read) Add(std::move(dialog));
  return true;
}

bool DialogTemplateRegistry::ReplaceText(int template_id, int control_id, std::string_view text) {
  std::lock_guard lock(mutex_);
  auto found = templates_.find(template_id);
  if (found == templates_.end()) return false;
  if (control_id == 0) {
    found->second.caption = std::string(text);
    return true;
  }
  // Only the first control with the id is changed, which matters for ids that several controls
  // share, such as -1 on statics.
  for (ControlTemplate& control : found->second.controls) {
    if (control.id == control_id) {
      control.text = std::string(text);
      return true;
    }
  }
  return false;
}

}  // namespace ui
