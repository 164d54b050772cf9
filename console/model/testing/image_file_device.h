#pragma once

// An image-file device made on a logged-in node through the facade, as console tests need one
// to look at: the image file first, then the device over it. Header-only.

#include <gtest/gtest.h>

#include <string>

#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace console_testing {

// A command the node answers with OK.
inline ::testing::AssertionResult SendAccepted(const HostID& host, LVCommandBuilder& command) {
  CLVResponse response;
  if (LumivaneFacade::SendCommand(host, &response, command.GetXml()) != 0) {
    return ::testing::AssertionFailure() << "no reply from " << host.GetValueText();
  }
  if (!response.IsOK()) {
    return ::testing::AssertionFailure() << response.GetCode() << " " << response.GetDescription();
  }
  return ::testing::AssertionSuccess();
}

// `image` is the file's path on the node (e.g. "C:\disk.img"), `sizeMiB` its size.
inline ::testing::AssertionResult AddImageFileDevice(const HostID& host, const std::string& name,
                                                     const std::string& image, int sizeMiB) {
  LVCommandBuilder create("createVorlanset");
  create.AddParam("pluginname", "Vorlanset");
  create.AddParam("CreateImage", image);
  create.AddParam("Size", std::to_string(sizeMiB));
  if (::testing::AssertionResult made = SendAccepted(host, create); !made) return made;
  LVCommandBuilder device("add");
  device.SetModuleId("Vorlanset");
  device.AddParam("DeviceName", name);
  device.AddParam("fileName", image);
  device.AddParam("asyncmode", "yes");
  device.AddParam("buffering", "no");
  return SendAccepted(host, device);
}

}  // namespace console_testing
