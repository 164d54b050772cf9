// The desktop session's key: one display under its several spellings gives one key, different
// displays different keys, and every key is a plain file name of at most 24 bytes.
#include "platform/os/desktop_session.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(DesktopSession, OneDisplayOneKeyAndEveryKeyAPlainShortName) {
  const struct {
    const char* x;
    const char* wayland;
    const char* key;  // null: a hashed key
  } cases[] = {
      {":0", "", "x:0"},
      {":0.0", "", "x:0"},
      {"unix:0.1", "", "x:0"},
      {"localhost:10.0", "", "xlocalhost:10"},
      {"", "wayland-0", "wwayland-0"},
      {":1", "wayland-0", "x:1"},  // an X client of a Wayland session shows on its X display
      {"", "", "none"},
      {":0.screen", "", "x:0.screen"},  // not the display form: the text as it stands
      {"a b:0", "", nullptr},
      {"../../etc:0", "", nullptr},
      {"..", "", "x.."},
      {"", "/run/user/1000/wayland-1", nullptr},
      {"host-with-a-very-long-name.example.org:0", "", nullptr},
  };
  std::set<std::string> hashed;
  for (const auto& c : cases) {
    const std::string key = os::DesktopSessionKeyOf(c.x, c.wayland);
    EXPECT_LE(key.size(), 24u) << c.x << " " << c.wayland;
    EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:-_"),
              std::string::npos)
        << key;
    EXPECT_NE(key, ".");
    EXPECT_NE(key, "..");
    if (c.key != nullptr) {
      EXPECT_EQ(key, c.key) << c.x << " " << c.wayland;
    } else {
      EXPECT_EQ(key.size(), 17u) << key;
      EXPECT_EQ(key[0], 'h');
      EXPECT_TRUE(hashed.insert(key).second) << "two displays, one key: " << key;
    }
  }
}

}  // namespace
