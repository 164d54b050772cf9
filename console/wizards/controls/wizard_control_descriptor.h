#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class WizardControlValidator;
class WizardEventHandler;

// `value` times `factor`, held at the limits of int: descriptions may give any number, and a
// product past the limits must not turn its sign.
int MultiplyHeld(int value, int factor);
// `value` plus `amount`, held at the limits of int in the same way.
int AddHeld(int value, int amount);

// Where and how large a control is laid out, in pixels of the page's client area: width -2 is
// the width left on the line, height -1 the kind's default height. A plain value.
class WizardPageControlPosition : public ISerializable {
 public:
  static constexpr int kTabStop = 14;
  enum VerticalAlignment : int { kTop = 0, kBottom = 1, kCenter = 2 };

  WizardPageControlPosition() = default;
  WizardPageControlPosition(int x, int y, int height, int width, int offsetTop, int offsetLeft)
      : x(x), y(y), height(height), width(width), offsetTop(offsetTop), offsetLeft(offsetLeft) {}
  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads a `position` element: "x" in pixels or, ending in "t"/"T", in tab stops of 14
  // (absent or empty keeps -1); "y", "height", "width", "offsetTop", "offsetLeft" (0 when
  // absent); "keepRenderLine"; "verticalAlignment" ("top", "bottom", "center", any case).
  bool Load(const xml::XmlElement& element) override;

  int x = -1;
  int y = -1;
  int height = -1;
  int width = -2;
  int offsetTop = 0;
  int offsetLeft = 0;
  bool keepRenderLine = false;
  int verticalAlignment = kTop;
};

// The caption beside (position 0) or above (1) a control; its text is a message key while
// localizable. Captions of one non-zero group are aligned to the widest. A plain value.
class WizardPageControlCaption : public ISerializable {
 public:
  enum Position : int { kLeft = 0, kAbove = 1 };

  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads a `caption` element: its text, "width", "height", "position" ("top" any case is
  // above, other non-empty text left), "localizable" (default true), "groupId".
  bool Load(const xml::XmlElement& element) override;

  int width = 0;
  int height = 0;
  int position = kLeft;
  bool localizable = true;
  int groupId = 0;
  std::string text;
};

// What a control element of a wizard description says of the control: its names, flags,
// caption, position, event handlers and validators. Descriptors are templates: read once, then
// copied with every clone of their control; a copy shares the handler map and the validator
// list with the original. A present boolean attribute is true only for "true", "1" or "yes"
// (any case); only a missing one takes its default. User-interface thread.
class WizardControlDescriptor : public ISerializable {
 public:
  using EventHandlers = std::map<int, SharedPtr<WizardEventHandler>>;
  using Validators = std::vector<SharedPtr<WizardControlValidator>>;

  WizardControlDescriptor();
  // A copy shares the handler map and the validator list.
  WizardControlDescriptor(const WizardControlDescriptor& other);
  WizardControlDescriptor& operator=(const WizardControlDescriptor& other);
  ~WizardControlDescriptor() override;
  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads the control element's attributes, its first `position` and `caption`, and its
  // `validators` and `events` (unknown validator names and event types skipped). False, and no
  // change, for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  // Appends the validator unless one with the same non-empty id (any case) is there; a null
  // one is ignored.
  void AddValidator(const SharedPtr<WizardControlValidator>& validator);
  // The first validator of that id (any case); null for an empty id or none.
  SharedPtr<WizardControlValidator> FindValidator(const std::string& id) const;
  // Keeps the handler unless one of its event type is there; a null one is ignored.
  void AddEventHandler(const SharedPtr<WizardEventHandler>& handler);
  bool IsLoaded() const { return loaded; }

  bool loaded = false;
  std::string id;
  std::string paramCaption;
  std::string paramName;
  std::string summaryGroupID;
  bool visible = true;
  bool multiline = false;
  bool enabled = true;
  bool editable = true;
  bool readonly = false;
  bool actual = true;
  bool isLocal = false;
  WizardPageControlCaption caption;
  WizardPageControlPosition position;
  SharedPtr<EventHandlers> events;
  SharedPtr<Validators> validators;

 private:
  void LoadValidators(const xml::XmlElement& list);
  void LoadEvents(const xml::XmlElement& list);
};
