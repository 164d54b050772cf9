#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class PropertyVisibilityComplexCondition;
struct PropertyFunction;
struct PropertyFunctionParam;

// The interfaces through which a plug-in hands its device property views to the console: a view
// per device type, its containers, their groups and properties, and each property's value rules.
// The console's registrator makes every object with its own code, so what a plug-in module
// registers outlives the module. Called on the user-interface thread while plug-ins load.

class IDeviceViewContainerPropertyValuesRegistrator {
 public:
  virtual ~IDeviceViewContainerPropertyValuesRegistrator() = default;
  // Appends a value localisation when `value` and `text` are both non-empty.
  virtual void AddValueLocalization(const std::string& value, const std::string& text,
                                    const PropertyFunction* function) = 0;
  // With a non-empty name, the property's value function becomes a new one with copies of the
  // given params (each may be null); an empty name changes nothing.
  virtual void SetValueFunction(const std::string& name, const std::string& pluginUid,
                                const PropertyFunctionParam* param0,
                                const PropertyFunctionParam* param1) = 0;
  // The value control of that type name (empty for none).
  virtual void SetValueControl(const std::string& name) = 0;
  // `visible` sets the visibleIf rule, else the hiddenIf rule.
  virtual void SetVisibilityRule(const std::string& value, const std::string& propertyName,
                                 bool visible) = 0;
  virtual void SetComplexCondition(const SharedPtr<PropertyVisibilityComplexCondition>& condition) = 0;
};

class IDeviceViewContainerPropertiesRegistrator {
 public:
  virtual ~IDeviceViewContainerPropertiesRegistrator() = default;
  // Appends a property (display caption empty); its value registrator lives as long as the view.
  virtual IDeviceViewContainerPropertyValuesRegistrator* RegisterProperty(
      const std::string& name, const std::string& caption, bool localizable, bool hideIfEmpty) = 0;
  // On a container, appends a group; on a group, none (groups do not nest).
  virtual IDeviceViewContainerPropertiesRegistrator* RegisterGroup(const std::string& caption,
                                                                   bool localizable,
                                                                   bool hideIfEmpty) = 0;
  // On a group, its display function; on a container, nothing.
  virtual void SetDisplayFunction(const std::string& name, const std::string& pluginUid) = 0;
};

class IDeviceViewContainersRegistrator {
 public:
  virtual ~IDeviceViewContainersRegistrator() = default;
  // Appends a container with its default group.
  virtual IDeviceViewContainerPropertiesRegistrator* RegisterContainer(const std::string& type,
                                                                       int height) = 0;
};

class IDeviceViewSpecificationsRegistrator {
 public:
  virtual ~IDeviceViewSpecificationsRegistrator() = default;
  // Appends a view of `deviceType` without containers.
  virtual IDeviceViewContainersRegistrator* RegisterView(const std::string& deviceType) = 0;
};
