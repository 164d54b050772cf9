#pragma once

#include <cstdint>
#include <string>
#include <utility>

// One of the fixed device groups of the add-device wizards (hard disk, optical drive, tape):
// its id, name, the message keys of its caption and description (the keys, not their texts),
// a second number that the wizard copies into its step items, and the console's image numbers
// of its small and large icons. It holds numbers, not pictures: the registry may be made on any
// thread, while pictures are drawn on the UI thread from the console's shared icon set.
// Immutable; any thread may read it.
class DeviceGroup {
 public:
  DeviceGroup(int id, std::string name, std::string captionKey, std::string descriptionKey,
              int number, uint32_t smallIcon, uint32_t largeIcon)
      : id_(id), name_(std::move(name)), captionKey_(std::move(captionKey)),
        descriptionKey_(std::move(descriptionKey)), number_(number),
        smallIcon_(smallIcon), largeIcon_(largeIcon) {}

  int GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetCaptionKey() const { return captionKey_; }
  const std::string& GetDescriptionKey() const { return descriptionKey_; }
  int GetNumber() const { return number_; }
  uint32_t GetSmallIcon() const { return smallIcon_; }
  uint32_t GetLargeIcon() const { return largeIcon_; }

 private:
  int id_;
  std::string name_;
  std::string captionKey_;
  std::string descriptionKey_;
  int number_;
  uint32_t smallIcon_;
  uint32_t largeIcon_;
};
