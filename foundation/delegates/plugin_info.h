#pragma once

#include <cstdint>
#include <string>

// What a console plug-in tells about itself, once, through the registrator the plug-in loader
// hands it.
class IPluginInfoRegistrator {
 public:
  virtual ~IPluginInfoRegistrator() = default;
  virtual void Register(const std::string& firstText, const std::string& version,
                        const int32_t* moduleId, const std::string& name,
                        const std::string& description) = 0;
};

// A plug-in's registration record: module id (the console's key for the plug-in), version,
// first text, name and description. A value owned by the plug-in loader.
class PluginInfo : public IPluginInfoRegistrator {
 public:
  // A null `moduleId` leaves the id as it is.
  void Register(const std::string& firstText, const std::string& version,
                const int32_t* moduleId, const std::string& name,
                const std::string& description) override {
    firstText_ = firstText;
    version_ = version;
    if (moduleId != nullptr) moduleId_ = *moduleId;
    name_ = name;
    description_ = description;
  }
  int32_t GetModuleId() const { return moduleId_; }
  const std::string& GetVersion() const { return version_; }
  const std::string& GetFirstText() const { return firstText_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetDescription() const { return description_; }

 private:
  int32_t moduleId_ = 0;
  std::string version_;
  std::string firstText_;
  std::string name_;
  std::string description_;
};
