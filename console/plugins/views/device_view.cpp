/*
 * Builds the property view of a device type as a tree of view, containers, groups and properties,
 * and replays it into a registrator. The tree is filled either by Load from a description or by
 * Register calls, which append a node and return it as the interface for filling the next level.
 * RegisterInto walks the finished tree through those same interfaces, so a loaded view can be
 * copied into a DeviceViewSpecificationRegistrator. Returned pointers are not owning: the parent's
 * list holds the node. Localize passes down the tree and sets display captions, leaving the
 * original captions for registration.
 */
#include "console/plugins/views/device_view.h"

#include "console/plugins/expressions/description_reading.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr const char* kListType = "List";

// Reads a `property` child and hands it to `add` when it has a name and a caption.
void ReadProperty(const xml::XmlElement& element,
                  DeviceViewPropertiesGroupSpecification& group) {
  // Created on the heap because the group shares ownership of it; an invalid property is released
  // when this function returns.
  SharedPtr<DeviceViewPropertySpecification> property(new DeviceViewPropertySpecification());
  property->Load(element);
  if (property->IsValid()) group.AddProperty(property);
}

}  // namespace

bool DeviceViewPropertiesGroupSpecification::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  caption_ = element.GetAttribute("caption", "");
  localizable_ = element.GetAttributeBool("localizable", true);
  // Gives the group a readable caption even if Localize is never called.
  displayCaption_ = caption_;
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid()) continue;
    const std::string name = child.GetName();
    if (EqualsIgnoringCase(name, "display_function")) {
      const std::string function = child.GetAttribute("name", "");
      if (!function.empty()) {
        // A later `display_function` with a name replaces an earlier one; one without a name
        // leaves the earlier one in place.
        displayFunction_.Reset(new GroupDisplayFunction{function, child.GetAttribute("pluginUID", "")});
      }
    } else if (EqualsIgnoringCase(name, "property")) {
      ReadProperty(child, *this);
    }
  }
  return true;
}

void DeviceViewPropertiesGroupSpecification::Localize(const ILanguageDataProvider* provider) {
  // The display caption is recomputed from caption_ on each call, so switching languages
  // repeatedly never translates a translation.
  displayCaption_ = localizable_ && !caption_.empty() && provider != nullptr
                        ? provider->GetText(caption_)
                        : caption_;
  for (const auto& property : properties_) property->Localize(provider);
}

IDeviceViewContainerPropertyValuesRegistrator* DeviceViewPropertiesGroupSpecification::RegisterProperty(
    const std::string& name, const std::string& caption, bool localizable, bool hideIfEmpty) {
  SharedPtr<DeviceViewPropertySpecification> property(
      new DeviceViewPropertySpecification(name, caption, localizable, hideIfEmpty));
  // The list keeps the property alive, so the raw pointer returned below stays usable as long as
  // this group does.
  properties_.push_back(property);
  return property.Get();
}

void DeviceViewPropertiesGroupSpecification::SetDisplayFunction(const std::string& name,
                                                                const std::string& pluginUid) {
  displayFunction_.Reset(new GroupDisplayFunction{name, pluginUid});
}

// The list starts with one captionless group. Load and RegisterProperty use groups_->front()
// without a check, so this first entry must always exist and stay first.
DeviceViewContainerSpecification::DeviceViewContainerSpecification()
    : groups_(new std::vector<SharedPtr<DeviceViewPropertiesGroupSpecification>>{
          SharedPtr<DeviceViewPropertiesGroupSpecification>(new DeviceViewPropertiesGroupSpecification())}) {}

// Delegates first so that the default group exists here too. The type is taken as given, without
// the "List" check that Load makes.
DeviceViewContainerSpecification::DeviceViewContainerSpecification(std::string type, int height)
    : DeviceViewContainerSpecification() {
  type_ = std::move(type);
  height_ = height;
}

bool DeviceViewContainerSpecification::Load(const xml::XmlElement& element) {
  if (!element.IsValid() || !EqualsIgnoringCase(element.GetName(), "propertiesContainer")) {
    return false;
  }
  const std::string type = element.GetAttribute("type", kUndefinedType);
  // A missing `type` reads as "undefined" and fails here as well. Setting type_ back makes
  // IsDefined false, which is how the view knows to skip this container.
  if (!EqualsIgnoringCase(type, kListType)) {
    type_ = kUndefinedType;
    return false;
  }
  // Keeps the spelling of the description: "list" is accepted and stays "list".
  type_ = type;
  height_ = element.GetAttributeInt("height", 0);
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid()) continue;
    const std::string name = child.GetName();
    if (EqualsIgnoringCase(name, "property")) {
      // Properties written directly under the container go to the default group, so they come
      // before all captioned groups whatever their place in the XML.
      ReadProperty(child, *groups_->front());
    } else if (EqualsIgnoringCase(name, "group")) {
      SharedPtr<DeviceViewPropertiesGroupSpecification> group(new DeviceViewPropertiesGroupSpecification());
      group->Load(child);
      // A group whose properties were all invalid is dropped, whereas RegisterGroup adds its group
      // at once, since its properties arrive later.
      if (!group->GetProperties().empty()) groups_->push_back(group);
    }
  }
  return true;
}

void DeviceViewContainerSpecification::Localize(const ILanguageDataProvider* provider) {
  for (const auto& group : *groups_) group->Localize(provider);
}

IDeviceViewContainerPropertyValuesRegistrator* DeviceViewContainerSpecification::RegisterProperty(
    const std::string& name, const std::string& caption, bool localizable, bool hideIfEmpty) {
  return groups_->front()->RegisterProperty(name, caption, localizable, hideIfEmpty);
}

IDeviceViewContainerPropertiesRegistrator* DeviceViewContainerSpecification::RegisterGroup(
    const std::string& caption, bool localizable, bool hideIfEmpty) {
  SharedPtr<DeviceViewPropertiesGroupSpecification> group(
      new DeviceViewPropertiesGroupSpecification(caption, localizable, hideIfEmpty));
  groups_->push_back(group);
  return group.Get();
}

// Flattens by caption: a group without one has no group of its own on the other side. With a
// default group holding a and a captioned group holding b, a is registered on the container and b
// on the new group.
void DeviceViewContainerSpecification::RegisterInto(IDeviceViewContainersRegistrator& registrator) const {
  IDeviceViewContainerPropertiesRegistrator* container = registrator.RegisterContainer(type_, height_);
  // A registrator may refuse by returning null; then nothing below this level is handed over.
  if (container == nullptr) return;
  for (const auto& group : *groups_) {
    IDeviceViewContainerPropertiesRegistrator* target = container;
    if (!group->GetCaption().empty()) {
      target = container->RegisterGroup(group->GetCaption(), group->IsLocalizable(), true);
      // Skips only this group; the following groups are still registered.
      if (target == nullptr) continue;
      if (const auto& function = group->GetDisplayFunction(); function.Get() != nullptr) {
        target->SetDisplayFunction(function->name, function->pluginUid);
      }
    }
    for (const auto& property : group->GetProperties()) property->RegisterInto(*target);
  }
}

bool DeviceViewSpecification::Load(const xml::XmlElement& element) {
  if (!element.IsValid() || !EqualsIgnoringCase(element.GetName(), "devicePropertiesView")) {
    return false;
  }
  deviceType_ = element.GetAttribute("deviceType", "");
  // An empty device type still counts as loaded, but the view stays without containers.
  if (deviceType_.empty()) return true;
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid()) continue;
    SharedPtr<DeviceViewContainerSpecification> container(new DeviceViewContainerSpecification());
    container->Load(child);
    // Load's result is not needed: a child of another name or type leaves the container undefined,
    // and it is released here.
    if (container->IsDefined()) containers_.push_back(container);
  }
  return true;
}

void DeviceViewSpecification::Localize(const ILanguageDataProvider* provider) {
  // Without a provider the display captions stay as they are, rather than being reset to the raw
  // captions as the group's own Localize would do.
  if (provider == nullptr) return;
  for (const auto& container : containers_) container->Localize(provider);
}

IDeviceViewContainerPropertiesRegistrator* DeviceViewSpecification::RegisterContainer(
    const std::string& type, int height) {
  SharedPtr<DeviceViewContainerSpecification> container(new DeviceViewContainerSpecification(type, height));
  containers_.push_back(container);
  return container.Get();
}

void DeviceViewSpecification::RegisterInto(IDeviceViewSpecificationsRegistrator& registrator) const {
  IDeviceViewContainersRegistrator* view = registrator.RegisterView(deviceType_);
  // Null means the view was refused, and its containers are skipped.
  if (view == nullptr) return;
  for (const auto& container : containers_) container->RegisterInto(*view);
}

IDeviceViewContainersRegistrator* DeviceViewSpecificationRegistrator::RegisterView(
    const std::string& deviceType) {
  // Each call makes a new view, even for a device type already registered; views are not merged.
  SharedPtr<DeviceViewSpecification> view(new DeviceViewSpecification(deviceType));
  views_.push_back(view);
  return view.Get();
}
