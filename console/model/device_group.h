#pragma once

#include <string>

#include "platform/ui/images/image.h"

// One of the fixed device groups of the add-device wizards (hard disk, optical drive, tape):
// its id, name, the message keys of its caption and description (the keys, not their texts),
// a second number that the wizard copies into its step items, and its two icons. Immutable;
// any thread may read it.
class DeviceGroup {
 public:
  DeviceGroup(int id, std::string name, std::string captionKey, std::string descriptionKey,
              int number, ui::Image smallIcon, ui::Image largeIcon)
      : id_(id), name_(std::move(name)), captionKey_(std::move(captionKey)),
        descriptionKey_(std::move(descriptionKey)), number_(number),
        smallIcon_(std::move(smallIcon)), largeIcon_(std::move(largeIcon)) {}

  int GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetCaptionKey() const { return captionKey_; }
  const std::string& GetDescriptionKey() const { return descriptionKey_; }
  int GetNumber() const { return number_; }
  const ui::Image& GetSmallIcon() const { return smallIcon_; }
  const ui::Image& GetLargeIcon() const { return largeIcon_; }

 private:
  int id_;
  std::string name_;
  std::string captionKey_;
  std::string descriptionKey_;
  int number_;
  ui::Image smallIcon_;
  ui::Image largeIcon_;
};
