// The objects that show one record to a script: what they give for the values a server's reply
// may carry or leave out, and for a caller's null pointer.
#include <gtest/gtest.h>

#include <string>

#include "automation/model/records/tests/xml_fragment.h"
#include "automation/objects/authentication/authentication_info.h"
#include "automation/objects/network/network_interface_object.h"
#include "automation/objects/permissions/permission_object.h"
#include "automation/objects/storage_pools/storage_pool_object.h"

namespace lumivanex {
namespace {

// A new object of class T, held for the test's length.
template <class T>
com::Ptr<com::Instance<T>> Make() {
  com::Instance<T>* made = nullptr;
  EXPECT_EQ(com::Instance<T>::Create(&made), S_OK);
  return com::Ptr<com::Instance<T>>(made);
}

// Callers name T themselves: the object is a com::Instance<T> while the getter belongs to T, so
// deducing T from both arguments would conflict. Since a null text fails here, a getter that may
// rightly give null has to be called directly.
template <class T>
std::string Text(T* object, HRESULT (T::*getter)(BSTR*)) {
  BSTR text = nullptr;
  EXPECT_EQ((object->*getter)(&text), S_OK);
  com::Bstr held = com::Bstr::Adopt(text);
  EXPECT_NE(held.get(), nullptr) << "an empty text is an empty BSTR, never null";
  return held.Utf8();
}

// An empty port is shown as 0, and an address that cannot be read as the all-zero address, so a
// script gets a well-formed text for both. The MAC address passes through unchanged, even when
// empty.
TEST(NetworkInterfaceObject, ShowsTheTextsOfItsRecord) {
  const struct {
    const char* address;
    const char* port;
    const char* mask;
    const char* mac;
    const char* shownAddress;
    const char* shownPort;
  } cases[] = {{"10.0.0.5", "3260", "255.255.255.0", "00:1a:2b:3c:4d:5e", "10.0.0.5", "3260"},
               {"10.0.0.5", "", "255.255.255.0", "", "10.0.0.5", "0"},
               {"not an address", "3260", "", "", "0.0.0.0", "3260"}};
  for (const auto& c : cases) {
    auto nic = Make<CNetworkInterface>();
    nic->SetInterface(SharedPtr<LumivaneNetworkInterface>(new LumivaneNetworkInterface(c.address, c.port, c.mask, c.mac)));
    // Runs before the getters, so each expectation below also shows that the record set first is
    // still held.
    nic->SetInterface({});  // an empty record changes nothing
    EXPECT_EQ(Text<CNetworkInterface>(nic.get(), &CNetworkInterface::get_IPAddress), c.shownAddress);
    EXPECT_EQ(Text<CNetworkInterface>(nic.get(), &CNetworkInterface::get_Port), c.shownPort);
    // The table has no column for the shown mask: `*c.mask` is the terminating NUL for an empty
    // mask, and the all-zero mask is then expected.
    EXPECT_EQ(Text<CNetworkInterface>(nic.get(), &CNetworkInterface::get_SubnetMask), *c.mask ? c.mask : "0.0.0.0");
    EXPECT_EQ(Text<CNetworkInterface>(nic.get(), &CNetworkInterface::get_MACAddress), c.mac);
    EXPECT_EQ(nic->get_MACAddress(nullptr), E_POINTER);
  }
}

// The fragment leaves out both peer elements, as one-way CHAP does. The peer getters must then
// succeed with an empty, non-null text, so a script need not tell a missing value from an empty
// one.
TEST(PermissionObject, ShowsOneWayCredentialsAndEmptyTextsWithoutARecord) {
  auto one = Make<CPermission>();
  one->SetPermission(ParsePermission(Element(
      "<Permission><Id>1</Id><chapLocalName>user</chapLocalName><chapLocalSecret>secret123456</chapLocalSecret>"
      "</Permission>")));
  EXPECT_EQ(Text<CPermission>(one.get(), &CPermission::get_localName), "user");
  EXPECT_EQ(Text<CPermission>(one.get(), &CPermission::get_localSecret), "secret123456");
  EXPECT_EQ(Text<CPermission>(one.get(), &CPermission::get_peerName), "");
  EXPECT_EQ(Text<CPermission>(one.get(), &CPermission::get_peerSecret), "");
  EXPECT_EQ(one->get_localName(nullptr), E_POINTER);
  EXPECT_EQ(one->error_code(), 0) << "no error state for a null pointer";
  // Never given a permission, so the getter has to cope with the absence of a record and not only
  // of an element.
  auto none = Make<CPermission>();
  EXPECT_EQ(Text<CPermission>(none.get(), &CPermission::get_localName), "") << "an object without a record";
}

TEST(StoragePoolObject, ShowsItsRecord) {
  auto pool = Make<CStoragePool>();
  // The values go in by position: name, path, size, available space. The two numbers differ so
  // that getters reading each other's field would be caught.
  pool->SetRecord(SharedPtr<StoragePoolDescriptor>(new StoragePoolDescriptor{"images", "C:\\images", 2048, 100}));
  EXPECT_EQ(Text<CStoragePool>(pool.get(), &CStoragePool::get_Name), "images");
  EXPECT_EQ(Text<CStoragePool>(pool.get(), &CStoragePool::get_Path), "C:\\images");
  LONG size = 0, free = 0;
  EXPECT_EQ(pool->get_SizeMB(&size), S_OK);
  EXPECT_EQ(pool->get_AvailSpaceMB(&free), S_OK);
  EXPECT_EQ(size, 2048);
  EXPECT_EQ(free, 100);
  EXPECT_EQ(pool->get_SizeMB(nullptr), E_POINTER);
}

// Before any put a text reads as empty but non-null, whereas after a put of null it reads as null;
// the two states are kept apart.
TEST(AuthenticationObject, GivesBackWhatItKeptAndCutsAtTheFirstNul) {
  auto info = Make<CAuthentificationInfo>();
  EXPECT_EQ(Text<CAuthentificationInfo>(info.get(), &CAuthentificationInfo::get_Login), "");
  // The length is explicit: 4 characters, the NUL and 4 more make 9. Without it the view would end
  // at the NUL and the cut would go untested.
  com::Bstr withNul(std::u16string_view(u"pass\0word", 9));
  EXPECT_EQ(info->put_Password(withNul.get()), S_OK);
  EXPECT_EQ(info->PasswordText(), "pass");
  EXPECT_EQ(info->put_Login(nullptr), S_OK);
  // A non-null start value shows that get_Login really writes the null. It is only compared, never
  // dereferenced or freed.
  BSTR login = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(info->get_Login(&login), S_OK);
  EXPECT_EQ(login, nullptr) << "a null text stays null";
  EXPECT_EQ(info->get_Password(nullptr), E_POINTER);
  EXPECT_EQ(info->error_text().Utf8(), "% Null pointer passed");
  VARIANT_BOOL chap = 0;
  // -1 is VARIANT_TRUE. The getter must return that same number, while IsChap turns it into a
  // plain bool for C++ callers.
  EXPECT_EQ(info->put_IsChap(-1), S_OK);
  EXPECT_EQ(info->get_IsChap(&chap), S_OK);
  EXPECT_EQ(chap, -1) << "kept as given";
  EXPECT_TRUE(info->IsChap());
}

}  // namespace
}  // namespace lumivanex

// The test program's own module, which the objects hold while they live.
namespace {
com::ModuleDescription Describe() { return {}; }
}  // namespace
// Stands outside the namespaces and after Describe, which has internal linkage and so can be named
// only in this source file.
LUMIVANE_COM_HOST(Describe)
