#include "console/model/vsa_server.h"

#include <gtest/gtest.h>

#include <string>

#include "control_client/response.h"

namespace {

// The appliance's replies as the control client hands them on: its text parsed by the real
// reply reader, whose XML body the model reads.
std::string Body(std::string xmlBody) {
  xmlBody.replace(0, std::string("<response").size(), "<?xml version=\"1.0\"?><response code=\"200\"");
  CLVResponse response;
  response.Parse(xmlBody, "");
  EXPECT_TRUE(response.IsOK()) << xmlBody;
  return response.GetXmlText();
}

const char kDisks[] =
    "<response>"
    "<disk><description>Disk one</description><physid>2</physid><businfo>scsi@0:0.0.0</businfo>"
    "<logicalname>/dev/sda</logicalname><size>1073741824</size>"
    "<volume><businfo>scsi@0:0.0.0,1</businfo><logicalname>/dev/sda1</logicalname>"
    "<filesystem>ext4</filesystem><state>mounted</state></volume>"
    "<volume><businfo>scsi@0:0.0.0,2</businfo><logicalname>/dev/sda2</logicalname></volume>"
    "<volume><logicalname>/dev/sda3</logicalname></volume>"
    "</disk>"
    "<disk><businfo>scsi@1</businfo><logicalname>/dev/sdb</logicalname><physid>x</physid></disk>"
    "<disk><description>no key</description></disk>"
    "</response>";

TEST(ApplianceStorage, DisksAndVolumesFromTheReply) {
  VSAServer appliance("/tmp/");
  appliance.LoadDisks(Body(kDisks));
  ASSERT_EQ(appliance.GetDisks().size(), 2u) << "a disk without a key is dropped";
  const SharedPtr<VSAStorageDisk> sda = appliance.FindDisk("/dev/sda");
  ASSERT_NE(sda.Get(), nullptr);
  EXPECT_EQ(sda->GetDescription(), "Disk one");
  EXPECT_EQ(sda->GetPhysId(), 2);
  EXPECT_EQ(sda->GetSize(), 1073741824u);
  ASSERT_EQ(sda->GetVolumes().size(), 2u) << "a volume without businfo is dropped";
  const SharedPtr<VSAStorageDiskVolume> second = sda->FindVolume("/dev/sda2");
  ASSERT_NE(second.Get(), nullptr);
  EXPECT_EQ(second->GetFileSystem(), "unknown");
  EXPECT_EQ(second->GetState(), "unmounted");
  EXPECT_EQ(appliance.FindDisk("/dev/SDA").Get(), nullptr) << "logical names compare with case";
  EXPECT_EQ(sda->FindVolume("/dev/SDA1").Get(), nullptr);
  EXPECT_EQ(appliance.FindDisk("/dev/sdb")->GetPhysId(), 0);
  EXPECT_TRUE(appliance.FindDisk("/dev/sdb")->HasNoVolumes());

  appliance.LoadDisks("not xml");
  EXPECT_TRUE(appliance.GetDisks().empty());
}

TEST(ApplianceStorage, MountsResetAndSetAgain) {
  VSAServer appliance("/tmp/");
  appliance.LoadDisks(Body(kDisks));
  appliance.UpdateMounts(Body(
      "<response><disk><logicalname>/dev/sda</logicalname>"
      "<volume><logicalname>/dev/sda2</logicalname><size>4096</size></volume></disk>"
      "<disk><logicalname>/dev/sdz</logicalname><volume><logicalname>/dev/sda1</logicalname></volume></disk>"
      "</response>"));
  const SharedPtr<VSAStorageDisk> sda = appliance.FindDisk("/dev/sda");
  EXPECT_EQ(sda->FindVolume("/dev/sda1")->GetState(), "unmounted") << "reset; its disk is unknown";
  EXPECT_EQ(sda->FindVolume("/dev/sda2")->GetState(), "mounted");
  EXPECT_EQ(sda->FindVolume("/dev/sda2")->GetSize(), 4096u);
  appliance.UpdateMounts("<<");
  EXPECT_EQ(sda->FindVolume("/dev/sda2")->GetState(), "unmounted");
}

TEST(ApplianceStorage, AVolumeIsMountedByItsStateInAnyCase) {
  struct Case {
    const char* state;
    bool mounted;
  };
  const Case cases[] = {{"mounted", true}, {"MOUNTED", true}, {"Mounted", true}, {"unmounted", false},
                        {"mounted ", false}, {"busy", false}};
  for (const Case& c : cases) {
    VSAStorageDiskVolume volume;
    volume.SetState(c.state);
    EXPECT_EQ(volume.IsMounted(), c.mounted) << c.state;
  }
}

TEST(ApplianceStorage, NetworkInterfaces) {
  VSAServer appliance("/tmp/");
  appliance.LoadNetworkInterfaces(Body(
      "<response>"
      "<interface><ipaddr>10.0.0.7</ipaddr><netmask>255.255.255.0</netmask><network>10.0.0.0</network>"
      "<gateway>10.0.0.1</gateway><bootproto>DHCP</bootproto><device>eth0</device><type>Ethernet</type>"
      "<hwaddr>00:11:22:33:44:55</hwaddr></interface>"
      "<interface><ipaddr>10.0.1.7</ipaddr><bootproto>static</bootproto></interface>"
      "<interface><device>eth2</device></interface>"
      "</response>"));
  ASSERT_EQ(appliance.GetInterfaces().size(), 2u) << "an interface without an address is dropped";
  const VSANetworkInterface& eth0 = *appliance.GetInterfaces()[0];
  EXPECT_TRUE(eth0.IsDhcp());
  EXPECT_EQ(eth0.GetText(), "10.0.0.7");
  EXPECT_EQ(eth0.GetNetmask().GetValueText(), "255.255.255.0");
  EXPECT_EQ(eth0.GetGateway().GetValueText(), "10.0.0.1");
  EXPECT_EQ(eth0.GetHwAddr(), "00:11:22:33:44:55");
  EXPECT_FALSE(appliance.GetInterfaces()[1]->IsDhcp());
  appliance.LoadNetworkInterfaces("");
  EXPECT_TRUE(appliance.GetInterfaces().empty());
  appliance.SetLoggedIn(1);
  EXPECT_EQ(appliance.IsLoggedIn(), 1);
  EXPECT_EQ(appliance.GetLogs().Kind(), logs::LogKind::kAppliance);
}

}  // namespace
