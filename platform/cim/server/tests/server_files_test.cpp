// The files in the server's home folder: the planned configuration, the users with salted
// hashes, and the namespace table, each read from a real temporary folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/cim/server/namespace_table.h"
#include "platform/cim/server/planned_config.h"
#include "platform/cim/server/user_store.h"
#include "platform/os/tests/temp_folder.h"

namespace cimserver {
namespace {

// The test framework makes a new fixture for each test, so no test sees the files of another.
class HomeFolder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(home_.path().empty()) << "cannot make a temporary folder"; }
  // Replaces the whole file. Binary mode keeps the line ends as given, and the temporary stream is
  // closed at the end of its statement, so the content is on file before the path is returned.
  std::string write(const char* name, const std::string& text) {
    std::string path = home_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  os::testing::TempFolder home_;
};

// The sample has CRLF line ends, no line end after the last line, keys in no fixed order, and a
// path with a blank and backslashes that must come through unchanged. Keys without a check below,
// such as slp, must still be accepted.
TEST_F(HomeFolder, PlannedConfigurationAsTheConfiguratorWritesIt) {
  std::string path = write(kPlannedConfigFile,
                           "httpPort=5988\r\nslp=false\r\nhttpsPort=15989\r\nsslClientVerificationMode=disabled\r\n"
                           "sslCertificateFilePath=C:\\certs\\a b.cert\r\nenableAuthentication=false\r\n"
                           "enableHttpsConnection=true\r\nenableHttpConnection=FALSE\r\nsslKeyFilePath=server.key");
  Planned_Config config;
  std::string error;
  ASSERT_TRUE(read_planned_config(path, &config, &error)) << error;
  EXPECT_EQ(config.http_port, 5988);
  EXPECT_EQ(config.https_port, 15989);
  EXPECT_EQ(config.certificate_path, "C:\\certs\\a b.cert");
  EXPECT_EQ(config.key_path, "server.key");
  EXPECT_FALSE(config.enable_authentication);
  // The file says "FALSE" here and "false" for authentication; both spellings count.
  EXPECT_FALSE(config.enable_http);
  EXPECT_TRUE(config.enable_https);
}

TEST_F(HomeFolder, PlannedConfigurationDefaultsAndFaults) {
  Planned_Config config;
  std::string error;
  // A file that does not exist is no error: the call succeeds and the defaults stand.
  ASSERT_TRUE(read_planned_config(home_ / "missing.conf", &config, &error));
  EXPECT_EQ(config.http_port, 5988);
  EXPECT_TRUE(config.enable_authentication) << "authentication is on unless the file turns it off";
  EXPECT_TRUE(config.certificate_path.empty());

  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"httpPort=70000", "line 1: '70000' is not a valid value of httpPort"},
      {"slp=false\nenableAuthentication=maybe", "line 2: 'maybe' is not a valid value of enableAuthentication"},
      {"just words", "line 1: expected key=value, found 'just words'"},
      {"=5", "line 1: expected key=value, found '=5'"},
      // A misspelt key is refused, not ignored with its setting left at the default.
      {"httpPort=5988\nenableAuthentification=false", "line 2: 'enableAuthentification' is no key of the planned configuration"},
      {"HTTPPORT=5988", "line 1: 'HTTPPORT' is no key of the planned configuration"},
      {"sslKeyFile=/k.pem", "line 1: 'sslKeyFile' is no key of the planned configuration"},
  };
  for (const Case& c : cases) {
    std::string path = write(kPlannedConfigFile, c.text);
    // A new object for each row, so nothing carries over from the row before.
    Planned_Config fresh;
    EXPECT_FALSE(read_planned_config(path, &fresh, &error)) << c.text;
    EXPECT_EQ(error, "'" + path + "' " + c.message);
  }
}

TEST_F(HomeFolder, UsersAreStoredAsSaltedHashes) {
  User_Store users(home_ / kUsersFile);
  std::string error;
  ASSERT_TRUE(users.add("admin", "s3cret:x", &error)) << error;
  // The same password as for "admin", so the two lines can show that the salt makes the hashes
  // differ.
  ASSERT_TRUE(users.add("other", "s3cret:x", &error)) << error;
  EXPECT_TRUE(users.verify("admin", "s3cret:x"));
  // The password contains the file's own separator. Its part before the colon must not be enough.
  EXPECT_FALSE(users.verify("admin", "s3cret"));
  EXPECT_FALSE(users.verify("nobody", "s3cret:x"));

  std::ifstream in(home_ / kUsersFile);
  std::string admin_line, other_line;
  std::getline(in, admin_line);
  std::getline(in, other_line);
  EXPECT_EQ(admin_line.find("s3cret"), std::string::npos) << "no clear password in the file";
  EXPECT_EQ(admin_line.rfind("admin:pbkdf2-sha256:", 0), 0u) << admin_line;
  // "admin:pbkdf2-sha256:" takes up positions 0 to 19 and "20000" 20 to 24, so the colon at 25
  // starts the salt and hash. Both names have five letters, so the same position fits both lines;
  // another name or iteration count would need another number.
  EXPECT_NE(admin_line.substr(admin_line.find(':', 25)), other_line.substr(other_line.find(':', 25)))
      << "the same password hashes differently under two salts";
  EXPECT_EQ(std::filesystem::status(home_ / kUsersFile).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);

  ASSERT_TRUE(users.add("admin", "new", &error));
  EXPECT_TRUE(users.verify("admin", "new"));
  EXPECT_FALSE(users.verify("admin", "s3cret:x")) << "adding again replaces the password";
  EXPECT_TRUE(users.verify("other", "s3cret:x"));

  // A colon in the name would shift the fields of the line, so such a name is refused before
  // anything is written.
  EXPECT_FALSE(users.add("a:b", "x", &error));
  EXPECT_EQ(error, "user name 'a:b' is empty or holds ':' or a line break");
  EXPECT_FALSE(users.add("c", "", &error));
  EXPECT_EQ(error, "the password of user 'c' is empty");
}

// The store writes its salts and hashes in lower-case hexadecimal and reads no other form.
TEST_F(HomeFolder, UsersWhoseHashesAreNotLowerCaseHexadecimalAreRefused) {
  User_Store users(home_ / kUsersFile);
  std::string error;
  ASSERT_TRUE(users.add("admin", "pw", &error)) << error;
  std::string line;
  std::getline(std::ifstream(home_ / kUsersFile), line);
  // Finds the third colon, after the name, scheme and iterations, and steps past it. For
  // "admin:pbkdf2-sha256:20000:" that gives 26, the first digit of the salt.
  const std::size_t salt = line.find(':', line.find(':', line.find(':') + 1) + 1) + 1;
  ASSERT_EQ(line.find_first_not_of("0123456789abcdef:", salt), std::string::npos) << line;
  const auto rewrite = [&](const std::string& text) {
    std::ofstream(home_ / kUsersFile, std::ios::trunc) << text << "\n";
  };
  std::string upper = line;
  // Digits and colons are unchanged by toupper, so only a to f differ and the line still stands
  // for the same bytes.
  for (std::size_t i = salt; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  ASSERT_NE(upper, line) << "the salt and hash hold letter digits";
  rewrite(upper);
  EXPECT_FALSE(users.verify("admin", "pw"));
  // Two characters replace two, so the length stays even and it is the bad digit, not the length,
  // that has to be noticed.
  rewrite(line.substr(0, salt) + "0g" + line.substr(salt + 2));
  EXPECT_FALSE(users.verify("admin", "pw"));
  // The untouched line works again, which shows that the refusals came from the edits.
  rewrite(line);
  EXPECT_TRUE(users.verify("admin", "pw"));
}

// Every file that appears in the home folder while users are added, the temporary file of each
// replacement among them, is looked at as it is created and written: none may ever be readable
// by group or others, also when the users file is made anew.
TEST_F(HomeFolder, UsersFileAndItsReplacementAreNeverReadableByOthers) {
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // IN_MOVED_TO reports the final name when the temporary file is renamed over the users file.
  ASSERT_GE(inotify_add_watch(watch, home_.path().c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), 0);
  const int folder = open(home_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const std::string kStop = "stop-watching";
  int files_seen = 0;
  std::string exposed;
  // The thread writes files_seen and exposed without a lock; the test may read them only after
  // join().
  std::thread watcher([&] {
    // The events are read in place, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = read(watch, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // One read can return several events, each followed by a name of its own length, so the
        // step is the header plus len.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0) continue;
        const std::string name = event->name;
        if (name == kStop) return;
        struct stat info {};
        if (fstatat(folder, name.c_str(), &info, 0) != 0) continue;  // already renamed
        ++files_seen;
        // 077 covers all rights of group and others: mode 0600 leaves 0, mode 0640 leaves 040 and
        // is recorded.
        if (info.st_mode & 077) exposed += name + " ";
      }
    }
  });
  User_Store users(home_ / kUsersFile);
  std::string error;
  // A temporary file may be renamed before the watcher looks at it, so several rounds give it more
  // chances. Removing the file makes the first add create it and the second replace it.
  for (int round = 0; round < 5; ++round) {
    std::filesystem::remove(home_ / kUsersFile);
    EXPECT_TRUE(users.add("admin", "s3cret:x", &error)) << error;
    EXPECT_TRUE(users.add("other", "s3cret:y", &error)) << error;
  }
  // Events arrive in order, so when the watcher meets this name it has already handled those of
  // the users files.
  std::ofstream(home_ / kStop.c_str()) << "";
  watcher.join();
  close(folder);
  close(watch);
  // Without this check the test would pass even if the watcher had seen nothing.
  EXPECT_GT(files_seen, 0) << "the watch saw the files of the replacements";
  EXPECT_EQ(exposed, "") << "files readable by others while users were added";
  EXPECT_EQ(std::filesystem::status(home_ / kUsersFile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The sample mixes comment lines, a blank line, a comment after an entry and a namespace with a
// trailing slash; "interop" and "interop/" must end up as one namespace with two classes.
TEST_F(HomeFolder, NamespaceTableListsClassesPerNamespace) {
  std::string path = write(kNamespaceTableFile,
                           "# namespace  class\nroot/lumivane *\n\ninterop LVTEST_System   # profiles\ninterop/ X\n");
  Namespace_Table table;
  std::string error;
  ASSERT_TRUE(table.load(path, &error)) << error;
  struct Case {
    const char* name_space;
    const char* class_name;
    bool served;
  } cases[] = {
      {"root/lumivane", "Anything", true}, {"ROOT/Lumivane", "x", true}, {"interop", "lvtest_system", true},
      {"interop", "X", true},              {"interop", "LVTEST_Volume", false}, {"root/cimv2", "X", false},
  };
  // Names match without regard to case, "*" serves any class of its own namespace, and a namespace
  // not listed serves nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(table.serves(c.name_space, c.class_name), c.served) << c.name_space << " " << c.class_name;
  }
  EXPECT_TRUE(table.has("interop"));
  // The first part of "root/lumivane" is not a namespace by itself.
  EXPECT_FALSE(table.has("root"));

  // Written to the same file as before, so path still names it in the expected message.
  EXPECT_FALSE(table.load(write(kNamespaceTableFile, "root/lumivane\n"), &error));
  EXPECT_EQ(error, "'" + path + "' line 1: expected a namespace and a class, found 'root/lumivane'");
  // A table with nothing but comments is refused as well.
  EXPECT_FALSE(table.load(write(kNamespaceTableFile, "# nothing\n"), &error));
  EXPECT_FALSE(table.load(home_ / "none", &error));
  EXPECT_EQ(error, "cannot read namespace table '" + home_ / "none" + "'");
}

}  // namespace
}  // namespace cimserver
