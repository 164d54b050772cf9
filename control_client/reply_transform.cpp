/*
 * Builds an XML document from a storage server's text reply in one forward pass. Transform creates
 * the root, RecordsOf maps command name and profile to a kind of record, and ReplyScan walks the
 * lines, using RecordStartFor to learn where a new record element begins. The scan keeps one read
 * position and one current element, so where a field lands depends on the fields before it. A step
 * that cannot make its element returns false, which ends the scan but keeps what was built. The
 * result key is looked up last, among the root's finished children.
 */
#include "control_client/reply_transform.h"

#include <algorithm>
#include <optional>

#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"

namespace {

// The grouping rule a reply follows. kNone gives a flat list of fields under the root; kSlots and
// kDefaultAccessPolicy start no records in RecordStartFor and are handled by AddSlot and AddField
// instead.
enum class Records {
  kNone,
  kDevices,
  kContainers,
  kSlots,
  kPermissions,
  kAclRules,
  kActions,
  kNotificationPlugins,
  kNetworkInterfaces,
  kTargets,
  kSnapshots,
  kExpFeatures,
  kDefaultAccessPolicy,
};

// Names are compared with case, and the profile matters: "AddDevice" groups fields into devices
// for the automation library but gives kNone on the console, where "add" is grouped. A command not
// listed here falls through to kNone.
Records RecordsOf(std::string_view command, Profile profile) {
  const bool console = profile == Profile::kConsole;
  for (std::string_view device : {"GetListDevice", "GetAllDevices", "GetDVDDevices", "GetDeviceInfo"}) {
    if (command == device) return Records::kDevices;
  }
  if (console && (command == "add" || command == "createHADevice" ||
                  command == "clearHAPartnersImages")) {
    return Records::kDevices;
  }
  // The mirrored-device creation reads the storage device and the mirrored device it made
  // from their device records.
  if (!console && (command == "AddDevice" || command == "createHADevice")) return Records::kDevices;
  if (console && command == "getLumiPackContainer") return Records::kContainers;
  if (command == "vtlListSlots") return Records::kSlots;
  if (command == "GetListPermissions") return Records::kPermissions;
  if (command == "getACL") return Records::kAclRules;
  if (!console && command == "getDefaultACLPolicy") return Records::kDefaultAccessPolicy;
  if (command == "getEventActionsList") return Records::kActions;
  if (command == "getListNotificationTypes") return Records::kNotificationPlugins;
  if (command == "getNetworkInterfacesWithMask") return Records::kNetworkInterfaces;
  if (command == "GetListTargets") return Records::kTargets;
  if (command == "getSnapShotsList" || command == "getSnapshotsInfo") return Records::kSnapshots;
  if (console && command == "getExpFeaturesList") return Records::kExpFeatures;
  return Records::kNone;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Where a record that starts at a field goes: the record's element name and its parent.
struct RecordStart {
  const char* name;
  enum Parent { kRoot, kContainer, kSnapshotList } parent;
  // When true, StartRecord remembers the new element in container_, and later records with the
  // parent kContainer go inside it.
  bool becomesContainer;
};

// Takes the field name as sent, before ElementName changes it. The field that starts a record is
// also stored in it, because the callers run AddField after StartRecord: DeviceName=d1 gives a
// Device holding DeviceName, and the plain fields after it join that Device until the next
// DeviceName.
std::optional<RecordStart> RecordStartFor(Records records, std::string_view field) {
  switch (records) {
    case Records::kDevices:
      if (field == "DeviceName") return RecordStart{"Device", RecordStart::kRoot, false};
      break;
    case Records::kContainers:
      if (field == "LPContainerPath") return RecordStart{"LumiPackContainer", RecordStart::kRoot, true};
      if (field == "LUN") return RecordStart{"LUnit", RecordStart::kContainer, false};
      break;
    case Records::kSnapshots:
      if (field == "id") return RecordStart{"snapshot", RecordStart::kSnapshotList, false};
      break;
    case Records::kPermissions:
      if (field == "Id") return RecordStart{"Permission", RecordStart::kRoot, false};
      break;
    case Records::kNotificationPlugins:
      if (EqualsIgnoringCase(field, "symlink")) {
        return RecordStart{"NotificationPlugin", RecordStart::kRoot, true};
      }
      // The parent is the remembered plug-in and not the current element, so a second name opens a
      // property beside the first one, not inside it.
      if (EqualsIgnoringCase(field, "name")) {
        return RecordStart{"property", RecordStart::kContainer, false};
      }
      break;
    case Records::kActions:
      if (EqualsIgnoringCase(field, "cookie")) return RecordStart{"Action", RecordStart::kRoot, false};
      break;
    case Records::kAclRules:
      if (field == "aclId") return RecordStart{"ACLRule", RecordStart::kRoot, false};
      break;
    case Records::kNetworkInterfaces:
      if (field == "address") return RecordStart{"NetworkInterface", RecordStart::kRoot, false};
      break;
    case Records::kTargets:
      if (field == "TargetName") return RecordStart{"Target", RecordStart::kRoot, false};
      break;
    case Records::kExpFeatures:
      if (field == "module") return RecordStart{"expfeature", RecordStart::kRoot, false};
      break;
    case Records::kSlots:
    case Records::kDefaultAccessPolicy:
    case Records::kNone:
      break;
  }
  return std::nullopt;
}

// Turns "Device Name" into "Device_Name", as an XML name cannot hold a blank. Other characters
// pass unchanged, so a name can still be invalid and make the element's creation fail.
std::string ElementName(std::string_view field) {
  std::string name(field);
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

// Appends an element `name` holding `value` in one CDATA section; false when it cannot be made.
bool AppendField(xml::XmlElement& parent, std::string_view name, std::string_view value) {
  // The exception becomes a bool here so that the scan can end with a result code and the caller
  // keeps the elements made earlier.
  try {
    xml::XmlElement field = parent.AppendChild(name);
    field.AppendCData(value);
    return true;
  } catch (const xml::XmlError&) {
    return false;
  }
}

// Sets the attribute `name` of `element` to `value`; false when it cannot be made.
bool SetAttributeField(xml::XmlElement& element, std::string_view name, std::string_view value) {
  try {
    element.SetAttribute(name, value);
    return true;
  } catch (const xml::XmlError&) {
    return false;
  }
}

// One scan over the reply's lines, building the document as it goes.
class ReplyScan {
 public:
  // The automation library reads its access rules' fields as attributes of each record, and the
  // default policy as the "Name" and "Value" attributes of the root.
  ReplyScan(std::string_view text, Records records, xml::XmlElement root, Profile profile)
      : text_(text),
        records_(records),
        root_(root),
        current_(root),
        recordAttributes_(profile == Profile::kAutomation && records == Records::kAclRules) {
    // Made before the scan, so a reply without an id field still yields an empty snapshots
    // element, and StartRecord has a parent ready for the first snapshot.
    if (records_ == Records::kSnapshots) snapshots_ = root_.AppendChild("snapshots");
  }

  // Each pass begins by moving to the next line end, which skips the status line on the first pass
  // and anything behind a closing quote later. An empty line, the end of the text or a line
  // without '=' ends the scan with kDone, so kDone does not prove that every line was read.
  int Run() {
    while (true) {
      pos_ = std::min(text_.find_first_of("\r\n", pos_), text_.size());
      // Two line breaks in a row end the fields: CR LF CR LF matches as two equal pairs, LF LF as
      // two equal characters. The length check keeps the reads inside the text.
      if (text_.size() - pos_ >= 4 &&
          (text_[pos_] == text_[pos_ + 1] ||
           text_.substr(pos_, 2) == text_.substr(pos_ + 2, 2))) {
        return CLVConnectTransformFrom::kDone;
      }
      while (pos_ < text_.size() && IsLineEnd(text_[pos_])) ++pos_;
      if (pos_ == text_.size()) return CLVConnectTransformFrom::kDone;
      const size_t nameStart = pos_;
      while (pos_ < text_.size() && text_[pos_] != '=' && !IsLineEnd(text_[pos_])) ++pos_;
      // At least two characters must follow the '='. "a=" with CR LF leaves 3 characters and is an
      // empty field; "a=1" at the very end of the text leaves 2 and ends the scan, so a last line
      // this short needs its line end.
      if (text_.size() - pos_ < 3 || text_[pos_] != '=') return CLVConnectTransformFrom::kDone;
      std::string_view name = text_.substr(nameStart, pos_ - nameStart);
      ++pos_;
      if (!(text_[pos_] == '"' ? QuotedField(name) : PlainField(name))) {
        return CLVConnectTransformFrom::kElementFailed;
      }
    }
  }

 private:
  bool PlainField(std::string_view name) {
    // The value runs to the next CR, so a lone LF stays part of it. The position is left on the
    // CR, where Run then looks for an empty line.
    const size_t end = std::min(text_.find('\r', pos_), text_.size());
    const std::string_view value = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (name.empty()) return true;
    if (auto start = RecordStartFor(records_, name)) {
      if (!StartRecord(*start)) return false;
    }
    if (records_ == Records::kSlots) return AddSlot(name, value);
    return AddField(name, value);
  }

  bool AddField(std::string_view name, std::string_view value) {
    // Fields ahead of the first aclId still become elements, as the current element is then the
    // root.
    if (recordAttributes_ && current_.GetNodePtr() != root_.GetNodePtr()) {
      return SetAttributeField(current_, ElementName(name), value);
    }
    // The first field of a default policy fills both attributes; the HasAttribute test keeps later
    // fields from overwriting them. The field is stored as an element as well.
    if (records_ == Records::kDefaultAccessPolicy && !root_.HasAttribute("Name")) {
      if (!SetAttributeField(root_, "Name", name) || !SetAttributeField(root_, "Value", value)) {
        return false;
      }
    }
    return AppendField(current_, ElementName(name), value);
  }

  // A quoted value; each line break inside it closes one `ParamLine` of an element named like
  // the field, which then stays the current element.
  bool QuotedField(std::string_view name) {
    // Clearing the name drops the field, but the loop below still consumes the whole value, so the
    // scan resumes behind the closing quote.
    if (!name.empty() && (name.front() == '#' || name.front() == '_')) name = {};
    ++pos_;
    std::string line;
    xml::XmlElement multiLine;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      if (!IsLineEnd(text_[pos_])) {
        line += text_[pos_++];
        continue;
      }
      if (!name.empty()) {
        // The element is made at the first line break, since until then the value may be a single
        // line. For the two lines x and y, the break stores x and the code after the loop stores
        // y. A run of breaks counts as one, and such a field is not tested for a record start.
        if (!multiLine.IsValid()) {
          try {
            multiLine = root_.AppendChild(ElementName(name));
          } catch (const xml::XmlError&) {
            return false;
          }
          current_ = multiLine;
        }
        if (!AppendField(multiLine, "ParamLine", line)) return false;
      }
      line.clear();
      while (pos_ < text_.size() && IsLineEnd(text_[pos_])) ++pos_;
    }
    if (pos_ < text_.size()) ++pos_;  // the closing quote
    if (name.empty()) return true;
    if (multiLine.IsValid()) return AppendField(multiLine, "ParamLine", line);
    if (auto start = RecordStartFor(records_, name)) {
      if (!StartRecord(*start)) return false;
    }
    if (records_ == Records::kSlots) return AddSlot(name, line);
    return AddField(name, line);
  }

  bool StartRecord(const RecordStart& start) {
    try {
      xml::XmlElement parent = root_;
      if (start.parent == RecordStart::kContainer) {
        // Before a container has started, the record goes into the current element, which is the
        // root when the scan begins.
        parent = container_.IsValid() ? container_ : current_;
      } else if (start.parent == RecordStart::kSnapshotList) {
        parent = snapshots_;
      }
      current_ = parent.AppendChild(start.name);
      if (start.becomesContainer) container_ = current_;
      return true;
    } catch (const xml::XmlError&) {
      return false;
    }
  }

  // A slot of a tape library: the field names the slot, the value holds "type,tape".
  bool AddSlot(std::string_view name, std::string_view value) {
    if (name == "ListSlots") return true;
    try {
      xml::XmlElement slot = root_.AppendChild("slot");
      // "Slot 1=LTO,T7" gives slotname Slot_1, slottype LTO and tapename T7. Further commas stay
      // in the tape name. Without a comma the whole value is the type, and the tape gets the
      // marker text for empty, as it does for "LTO,".
      const size_t comma = value.find(',');
      const std::string_view type = value.substr(0, comma);
      std::string_view tape =
          comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
      if (tape.empty()) tape = "<empty>";
      return AppendField(slot, "slotname", ElementName(name)) &&
             AppendField(slot, "slottype", type) && AppendField(slot, "tapename", tape);
    } catch (const xml::XmlError&) {
      return false;
    }
  }

  // A view of the caller's text, which must outlive the scan; Transform runs the scan within one
  // expression.
  std::string_view text_;
  Records records_;
  xml::XmlElement root_;
  // The element that receives the next field: the root at first, then the latest record or
  // multi-line field.
  xml::XmlElement current_;
  xml::XmlElement container_;
  xml::XmlElement snapshots_;
  size_t pos_ = 0;
  bool recordAttributes_;
};

}  // namespace

int CLVConnectTransformFrom::Transform(std::string_view replyText, xml::XmlDocument& document,
                                       std::string_view commandName,
                                       std::string& resultValue) const {
  document.Create("response");
  xml::XmlElement root = document.GetRoot();
  if (!root.IsValid()) return kNoRoot;
  const int result = ReplyScan(replyText, RecordsOf(commandName, profile_), root, profile_).Run();
  // The same string brings the key in and takes the value out, so the key is copied before the
  // clearing. Keys are compared with element names, where blanks are already underscores; the
  // first match wins, and a field stored inside a record is not found.
  if (!resultValue.empty()) {
    const std::string key = resultValue;
    resultValue.clear();
    const xml::XmlNodeList children = root.GetChildNodes();
    for (int i = 0; i < children.GetCount(); ++i) {
      const xml::XmlElement child = children.GetItem(i);
      if (child.IsValid() && child.GetName() == key) {
        resultValue = child.GetText();
        break;
      }
    }
  }
  return result;
}
