#pragma once

#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "console/plugins/views/device_view_property.h"
#include "console/plugins/views/view_registrators.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

// A group's display function: the name of a markup function (RunGroupDisplayFunction) and the
// number of the plug-in that owns it.
struct GroupDisplayFunction {
  std::string name;
  std::string pluginUid;
};

// One `group` of a properties container, or the container's default group (no caption): its
// caption and properties in order, and its display function.
class DeviceViewPropertiesGroupSpecification : public ISerializable,
                                               public ILocalizableDescription,
                                               public IDeviceViewContainerPropertiesRegistrator {
 public:
  // The default group: no caption, not localizable.
  DeviceViewPropertiesGroupSpecification() = default;
  DeviceViewPropertiesGroupSpecification(std::string caption, bool localizable, bool hideIfEmpty)
      : caption_(std::move(caption)), localizable_(localizable), hideIfEmpty_(hideIfEmpty) {}

  bool Save(const xml::XmlElement&) const override { return true; }
  // `caption`, `localizable` (default true), a last `display_function` and the valid properties.
  bool Load(const xml::XmlElement& element) override;
  // With a localizable, non-empty caption the display caption is the provider's text, else a
  // copy of the caption; also localises the properties.
  void Localize(const ILanguageDataProvider* provider) override;

  IDeviceViewContainerPropertyValuesRegistrator* RegisterProperty(const std::string& name,
                                                                  const std::string& caption,
                                                                  bool localizable,
                                                                  bool hideIfEmpty) override;
  IDeviceViewContainerPropertiesRegistrator* RegisterGroup(const std::string&, bool, bool) override {
    return nullptr;
  }
  void SetDisplayFunction(const std::string& name, const std::string& pluginUid) override;
  // Appends a loaded property (the container's readers use it for its default group).
  void AddProperty(const SharedPtr<DeviceViewPropertySpecification>& property) {
    properties_.push_back(property);
  }

  const std::string& GetCaption() const { return caption_; }
  const std::string& GetDisplayCaption() const { return displayCaption_; }
  bool IsLocalizable() const { return localizable_; }
  bool IsHideIfEmpty() const { return hideIfEmpty_; }
  const std::vector<SharedPtr<DeviceViewPropertySpecification>>& GetProperties() const {
    return properties_;
  }
  const SharedPtr<GroupDisplayFunction>& GetDisplayFunction() const { return displayFunction_; }

 private:
  std::string displayCaption_;
  std::string caption_;
  bool localizable_ = false;
  bool hideIfEmpty_ = true;
  std::vector<SharedPtr<DeviceViewPropertySpecification>> properties_;
  SharedPtr<GroupDisplayFunction> displayFunction_;
};

// One `propertiesContainer` of a view: its type ("List", the only one accepted; "undefined"
// until a valid one loads), height and groups, the first of which is the default group.
class DeviceViewContainerSpecification : public ISerializable,
                                         public ILocalizableDescription,
                                         public IDeviceViewContainerPropertiesRegistrator {
 public:
  static constexpr const char* kUndefinedType = "undefined";

  DeviceViewContainerSpecification();
  DeviceViewContainerSpecification(std::string type, int height);

  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider* provider) override;

  IDeviceViewContainerPropertyValuesRegistrator* RegisterProperty(const std::string& name,
                                                                  const std::string& caption,
                                                                  bool localizable,
                                                                  bool hideIfEmpty) override;
  IDeviceViewContainerPropertiesRegistrator* RegisterGroup(const std::string& caption,
                                                           bool localizable,
                                                           bool hideIfEmpty) override;
  void SetDisplayFunction(const std::string&, const std::string&) override {}

  const std::string& GetType() const { return type_; }
  bool IsDefined() const { return type_ != kUndefinedType; }
  int GetHeight() const { return height_; }
  const std::vector<SharedPtr<DeviceViewPropertiesGroupSpecification>>& GetGroups() const {
    return *groups_;
  }

  // Replays the container into a view's registrator (see DeviceViewSpecification::RegisterInto).
  void RegisterInto(IDeviceViewContainersRegistrator& registrator) const;

 private:
  SharedPtr<std::vector<SharedPtr<DeviceViewPropertiesGroupSpecification>>> groups_;
  int height_ = 0;
  std::string type_ = kUndefinedType;
};

// The property view of one device type (`devicePropertiesView`): its containers in order. The
// console attaches the registered copy to the device type; the device pages read it on the
// user-interface thread.
class DeviceViewSpecification : public ISerializable,
                                public ILocalizableDescription,
                                public IDeviceViewContainersRegistrator {
 public:
  DeviceViewSpecification() = default;
  explicit DeviceViewSpecification(std::string deviceType) : deviceType_(std::move(deviceType)) {}

  bool Save(const xml::XmlElement&) const override { return true; }
  // An element named `devicePropertiesView` (case ignored): its `deviceType` and, when that is
  // not empty, every child that loads as a defined container. Any other element reads nothing.
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider* provider) override;
  IDeviceViewContainerPropertiesRegistrator* RegisterContainer(const std::string& type,
                                                               int height) override;

  const std::string& GetDeviceType() const { return deviceType_; }
  const std::vector<SharedPtr<DeviceViewContainerSpecification>>& GetContainers() const {
    return containers_;
  }

  // Hands the view to `registrator`: the view, each container, each captioned group (with its
  // display function; hide-if-empty always true) and each property with its value rules. The
  // properties of a default group go to the container.
  void RegisterInto(IDeviceViewSpecificationsRegistrator& registrator) const;

 private:
  std::string deviceType_;
  std::vector<SharedPtr<DeviceViewContainerSpecification>> containers_;
};

// The console's collector of the views a plug-in registers, in registration order.
class DeviceViewSpecificationRegistrator : public IDeviceViewSpecificationsRegistrator {
 public:
  IDeviceViewContainersRegistrator* RegisterView(const std::string& deviceType) override;
  const std::vector<SharedPtr<DeviceViewSpecification>>& GetViews() const { return views_; }

 private:
  std::vector<SharedPtr<DeviceViewSpecification>> views_;
};
