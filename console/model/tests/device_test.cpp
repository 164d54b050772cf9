#include "console/model/device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/device_types_registry.h"
#include "console/model/iconnection.h"
#include "console/model/target.h"
#include "console/model/testing/targets_connection.h"
#include "console/model/tests/model_fixtures.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/document.h"

namespace {

using model_testing::FreshDeviceTypes;
using model_testing::Parse;
using model_testing::Type;

// A connection with fixed targets whose filter refuses the modules it names.
using FakeConnection = console_testing::TargetsConnection;

SharedPtr<Device> FromXml(const std::string& text, const IConnection* connection = nullptr) {
  xml::XmlDocument document;
  return CreateDeviceFromXml(Parse(document, text), connection);
}

SharedPtr<Target> TargetFrom(const std::string& text) {
  xml::XmlDocument document;
  return CreateTargetFromXml(Parse(document, text));
}

ui::Image Picture(int width) {
  // One-pixel-high pictures told apart by their width.
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f,
      0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
      0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00,
      0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  return ui::Image::Decode(kPng).Scaled(width, 1);
}

TEST(DeviceParameters, ReadAsTheServerSentThem) {
  const SharedPtr<Device> device = FromXml(
      "<Device><DeviceName>imagefile3</DeviceName><Tagged>#Tag=Value</Tagged><Chain>#a=b=c</Chain>"
      "<Bare>#novalue</Bare><Empty></Empty><file>#f=C:\\x.img</file><CacheSizeMB>0x10</CacheSizeMB>"
      "<DeviceName>imagefile4</DeviceName><!-- a comment --></Device>");
  ASSERT_NE(device.Get(), nullptr);
  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"DeviceName", "imagefile4"},  // a later child replaces an earlier one
      {"Tagged", "Value"},           {"Chain", "b"},  // a further "=" ends the value
      {"Bare", "#novalue"},          {"Empty", ""},   {"Missing", ""}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(device->GetParameter(c.name), c.expected) << c.name;
  EXPECT_FALSE(device->HasParameter("Empty")) << "an empty text is never stored";
  EXPECT_EQ(device->GetParameterCount(), 6);
  EXPECT_EQ(device->GetFile(), "#f=C:\\x.img") << "the fixed-name reader answers the stored text";
  EXPECT_EQ(device->GetFilePath(), "C:\\x.img");
  EXPECT_EQ(device->GetCacheSizeMB(), 16);
  EXPECT_EQ(device->GetLun(), "-");
  EXPECT_EQ(device->GetState(), 3) << "no \"state\"";
  EXPECT_EQ(device->GetMode(), 1) << "no \"mode\"";

  std::string name, value;
  for (int i = 0; i < device->GetParameterCount(); ++i) {
    device->GetParameterAt(i, name, value);
    if (name == "Tagged") {
      EXPECT_EQ(value, "#Tag=Value") << "enumeration shows the stored text";
    }
    EXPECT_EQ(device->GetParameterName(i), name);
  }
  device->GetParameterAt(6, name, value);
  EXPECT_EQ(name + value, "") << "past the end both are emptied";
  device->ForceWarningMode();
  EXPECT_EQ(device->GetMode(), 8);
  EXPECT_EQ(device->GetParameter("mode"), "8");
}

TEST(DeviceParameters, SizeAndNumbers) {
  struct Case {
    const char* children;
    uint64_t size;
  };
  const Case cases[] = {
      {"<size>10</size><ImageSizeHigh>1</ImageSizeHigh><ImageSizeLow>5</ImageSizeLow>", 10ull << 20},
      {"<ImageSizeHigh>1</ImageSizeHigh><ImageSizeLow>5</ImageSizeLow>", (1ull << 32) + 5},
      {"<ImageSizeHigh>4294967297</ImageSizeHigh><ImageSizeLow>4294967298</ImageSizeLow>",
       (1ull << 32) + 2},  // each half cut to its 32 bits
      {"<ImageSizeLow>5</ImageSizeLow>", 0},
      {"<ImageSizeHigh>1</ImageSizeHigh>", 0},
      {"<size>17592186044415</size>", 17592186044415ull << 20},  // the largest count that fits
      {"<size>17592186044416</size>", 0},  // its bytes do not fit 64 bits: no wrapped size
      {"<size>99999999999999999999999</size>", 0},
      {"<size>#MiB=3</size>", 3ull << 20},
      {"", 0},
  };
  for (const Case& c : cases) {
    const SharedPtr<Device> device = FromXml(std::string("<Device><DeviceName>d</DeviceName>") +
                                             c.children + "</Device>");
    ASSERT_NE(device.Get(), nullptr);
    EXPECT_EQ(device->GetSize(), c.size) << c.children;
  }
  struct CacheCase {
    const char* text;
    int64_t megabytes;
  };
  for (const CacheCase& c : {CacheCase{"0x10", 16}, {"010", 8}, {"42", 42}, {"many", 0},
                             {"99999999999999999999", 0}}) {
    Device device;
    device.SetParameter("CacheSizeMB", c.text);
    EXPECT_EQ(device.GetCacheSizeMB(), c.megabytes) << c.text;
  }
  Device states;
  for (const auto& [text, state] : std::vector<std::pair<const char*, int>>{{"0", 0}, {"2", 2}, {"x", 0}}) {
    states.SetParameter("state", text);
    EXPECT_EQ(states.GetState(), state) << text;
  }
}

TEST(DeviceFactory, RefusesElementsWithoutAName) {
  for (const char* text : {"<Device/>", "<Device><DeviceName></DeviceName></Device>",
                           "<Device><TargetName>iqn.x</TargetName></Device>"}) {
    EXPECT_EQ(FromXml(text).Get(), nullptr) << text;
  }
  EXPECT_EQ(CreateDeviceFromXml(xml::XmlElement(), nullptr).Get(), nullptr);
}

TEST(DeviceFactory, TakesItsLunFromTheTargetsOfItsConnection) {
  FakeConnection connection;
  connection.targets = {
      TargetFrom("<Target><TargetName>iqn.other</TargetName><TargetLuns>7-z</TargetLuns>"
                 "<TargetDevices>b</TargetDevices></Target>"),
      TargetFrom("<Target><TargetName>IQN.T1</TargetName><TargetLuns>0-x,1-y</TargetLuns>"
                 "<TargetDevices>a,b</TargetDevices></Target>")};
  struct Case {
    const char* device;
    const char* target;
    const char* lun;
  };
  const Case cases[] = {
      {"B", "iqn.t1", "1"},   // names and targets compared ignoring case
      {"a", "iqn.t1", "0"},
      {"c", "iqn.t1", "-"},   // not listed
      {"b", "", "-"},         // no target named
  };
  for (const Case& c : cases) {
    const std::string text = std::string("<Device><DeviceName>") + c.device + "</DeviceName>" +
                             (*c.target != '\0' ? std::string("<TargetName>") + c.target + "</TargetName>" : "") +
                             "</Device>";
    const SharedPtr<Device> device = FromXml(text, &connection);
    ASSERT_NE(device.Get(), nullptr);
    EXPECT_EQ(device->GetLun(), c.lun) << c.device;
  }
  // A LUN list shorter than the device list gives the later devices no LUN.
  connection.targets = {TargetFrom("<Target><TargetName>t</TargetName><TargetLuns>0-x</TargetLuns>"
                                   "<TargetDevices>a,b</TargetDevices></Target>")};
  EXPECT_EQ(FromXml("<Device><DeviceName>b</DeviceName><TargetName>t</TargetName></Device>",
                    &connection)->GetLun(), "-");
}

TEST(DeviceTypes, FindTypeForDeviceFallsBackToTheFirstType) {
  FreshDeviceTypes registry;
  Device device;
  EXPECT_EQ(registry->FindTypeForDevice(device).Get(), nullptr) << "nothing registered";
  const SharedPtr<DeviceInfo> image = Type("imagefile", "Vorlanset");
  const SharedPtr<DeviceInfo> mirror = Type("HAImage", "Duplane");
  registry->AddDeviceType(image, 10);
  registry->AddDeviceType(mirror, 20);
  FakeConnection refusing;
  refusing.refusedModules = {20};
  struct Case {
    const char* deviceType;
    const IModuleFilter* filter;
    DeviceInfo* expected;
  };
  const Case cases[] = {
      {"duplane", nullptr, mirror.Get()},
      {"Unknown", nullptr, image.Get()},  // no plug-in declares it: the first type
      {"", nullptr, image.Get()},
      {"Duplane", &refusing, nullptr},    // the only match is refused
      {"Vorlanset", &refusing, image.Get()},
  };
  for (const Case& c : cases) {
    device.SetParameter("DeviceType", c.deviceType);
    EXPECT_EQ(registry->FindTypeForDevice(device, c.filter).Get(), c.expected) << c.deviceType;
  }
  EXPECT_EQ(registry->FindDeviceType("").Get(), nullptr);
  EXPECT_EQ(registry->FindDeviceType("DUPLANE").Get(), mirror.Get());
  EXPECT_EQ(registry->FindDeviceType("Duplane", &refusing).Get(), nullptr);
  EXPECT_EQ(mirror->GetModuleId(), 20u);
  EXPECT_EQ(registry->GetDeviceTypesOfModule(20).size(), 1u);
}

TEST(DeviceTypes, GroupsAreListedOncePerFirstTypeInRegistrationOrder) {
  FreshDeviceTypes registry;
  EXPECT_TRUE(registry->GetDeviceGroups().empty()) << "groups without types are not listed";
  ASSERT_NE(registry->GetGroup(DeviceTypesRegistry::kGroupTape).Get(), nullptr);
  EXPECT_EQ(registry->GetGroup(DeviceTypesRegistry::kGroupTape)->GetCaptionKey(), "IDS_DEVGRP_TAPE_CAPTION");
  EXPECT_EQ(registry->GetGroup(10).Get(), nullptr);
  registry->AddDeviceType(Type("tape", "Tape", DeviceTypesRegistry::kGroupTape), 1);
  registry->AddDeviceType(Type("img", "Image", DeviceTypesRegistry::kGroupHdd), 1);
  registry->AddDeviceType(Type("img2", "Image2", DeviceTypesRegistry::kGroupHdd), 2);
  registry->AddDeviceType(Type("none", "NoGroup", DeviceInfo::kNoGroupId), 2);
  std::vector<std::string> names;
  for (const SharedPtr<DeviceGroup>& group : registry->GetDeviceGroups()) names.push_back(group->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"TAPE", "HDD"}));
  const SharedPtr<DeviceGroup> hdd = registry->GetGroup(DeviceTypesRegistry::kGroupHdd);
  EXPECT_EQ(hdd->GetNumber(), 1);
  EXPECT_EQ(registry->GetDeviceTypesOfGroup(*hdd).size(), 2u);
  EXPECT_EQ(registry->FindDeviceType("NoGroup")->GetGroup().Get(), nullptr);
}

TEST(DeviceState, OverridesFollowWarningStateAndAttachment) {
  FreshDeviceTypes registry;
  DeviceTypeIcons icons;
  icons.small = Picture(1);
  icons.smallWarning = Picture(2);
  icons.smallError = Picture(3);
  icons.smallNonAttached = Picture(4);
  icons.large = Picture(5);
  icons.largeWarning = Picture(6);
  icons.largeError = Picture(7);
  icons.largeNonAttached = Picture(8);
  registry->AddDeviceType(SharedPtr<DeviceInfo>(new DeviceInfo("img", 0, "Image", "1", icons, "Image", false)), 3);

  struct Case {
    const char* children;
    bool warned;
    int kind;
    int smallWidth;
    int largeWidth;
  };
  const Case cases[] = {
      {"", false, 4, 3, 8},  // no "state" reads 3: error; no target or parent: not attached large
      {"<state>0</state>", false, 5, 4, 8},
      {"<state>0</state><TargetName>t</TargetName>", false, 0, 1, 5},
      {"<state>0</state><parent>p</parent>", false, 0, 1, 5},
      {"<state>2</state><TargetName>t</TargetName>", false, 4, 3, 7},
      {"<state>2</state><TargetName>t</TargetName>", true, 9, 2, 6},
  };
  for (const Case& c : cases) {
    const SharedPtr<Device> device = FromXml(std::string("<Device><DeviceName>d</DeviceName>") +
                                             c.children + "</Device>");
    ASSERT_TRUE(device->HasDeviceType());
    if (c.warned) device->ForceWarningMode();
    device->UpdateState();
    EXPECT_EQ(device->GetStateKind(), c.kind) << c.children;
    EXPECT_EQ(device->GetSmallIcon().size().width, c.smallWidth) << c.children;
    EXPECT_EQ(device->GetLargeIcon().size().width, c.largeWidth) << c.children;
  }
  Device untyped;
  untyped.UpdateState();
  EXPECT_EQ(untyped.GetStateKind(), 0);
  EXPECT_TRUE(untyped.GetSmallIcon().IsNull());
  EXPECT_TRUE(untyped.GetLargeIcon().IsNull());
}

TEST(DeviceState, ADeclaredStateComesFromTheEvaluatorOfThePlugins) {
  FreshDeviceTypes registry;
  registry->AddDeviceType(Type("img", "Image"), 3);
  struct Evaluator : IDeviceStateEvaluator {
    bool EvaluateDeviceState(unsigned moduleId, const std::string& deviceType, const Device&,
                             DeviceStateOverride* state) const override {
      seen = deviceType + "@" + std::to_string(moduleId);
      state->kind = 12;
      state->text = "Synchronizing";
      return true;
    }
    mutable std::string seen;
  } evaluator;
  SetDeviceStateEvaluator(&evaluator);
  const SharedPtr<Device> device = FromXml(
      "<Device><DeviceName>d</DeviceName><DeviceType>Image</DeviceType><state>0</state>"
      "<TargetName>t</TargetName></Device>");
  device->UpdateState();
  SetDeviceStateEvaluator(nullptr);
  EXPECT_EQ(evaluator.seen, "Image@3");
  EXPECT_EQ(device->GetStateKind(), 12);
  EXPECT_EQ(device->GetStateText(), "Synchronizing");
  device->UpdateState();
  EXPECT_EQ(device->GetStateKind(), 0) << "without an evaluator no declared state";
  EXPECT_EQ(device->GetStateText(), "");
}

TEST(DeviceNames, NumberAfterTheSymbolicNameAndTheCacheCaption) {
  FreshDeviceTypes registry;
  registry->AddDeviceType(Type("imagefile", "Image"), 1);
  struct Case {
    const char* name;
    int number;
  };
  for (const Case& c : {Case{"ImageFile12", 12}, {"imagefile", 0}, {"other3", 0}, {"imagefilex", 0}}) {
    const SharedPtr<Device> device = FromXml(std::string("<Device><DeviceName>") + c.name + "</DeviceName></Device>");
    EXPECT_EQ(device->GetNameNumber(), c.number) << c.name;
  }
  // The captions come from the console's language, which answers here with the key itself.
  struct Keys : ILanguageDataProvider {
    std::string GetText(const std::string& key) const override { return key; }
  } keys;
  SetValueLanguageProvider(&keys);
  EXPECT_EQ(GetCacheModeCaption("wb"), "IDS_CACHE_MODE_WRITE_BACK_CAPTION");
  EXPECT_EQ(GetCacheModeCaption("wt"), "IDS_CACHE_MODE_WRITE_THROUGH_CAPTION");
  EXPECT_EQ(GetCacheModeCaption("WB"), "IDS_CACHE_MODE_NONE_CAPTION");
  EXPECT_EQ(GetCacheModeCaption(""), "IDS_CACHE_MODE_NONE_CAPTION");
  SetValueLanguageProvider(nullptr);
}

}  // namespace
