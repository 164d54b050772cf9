/*
 * Drives the registry through its public calls and, where the result on disk matters, compares the
 * hive files themselves. The fixture names a new folder in an environment variable, so child
 * processes made by fork work on the same hives as the test that started them. The classes root
 * and the local machine share one hive file, the current user has another, and several tests rely
 * on that split. The tests move from single calls to damaged hives, then to competing writers and
 * batches. The last two need no folder: they expand environment references and hand hive text
 * straight to the parser.
 */
#include "platform/os/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/file_system.h"
#include "platform/os/registry_hive.h"

namespace os {
namespace {

// Gives each test a registry folder of its own, shared by the processes it starts.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array, not a pointer to a literal.
    char pattern[] = "/tmp/lumivane-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    setenv(kRegistryFolderVariable, folder_.c_str(), 1);
  }
  void TearDown() override {
    // The variable belongs to the whole process and would otherwise still name the removed folder
    // when the next test runs.
    unsetenv(kRegistryFolderVariable);
    RemoveTree(folder_);
  }
  std::string HiveFile(const char* name) const { return folder_ + "/" + name; }
  // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, not
  // a failure.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Has no trailing slash; HiveFile puts one in.
  std::string folder_;
};

TEST_F(RegistryTest, ValuesOfEveryTypeSurviveTheHiveFile) {
  std::vector<std::uint8_t> all_bytes;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<std::uint8_t>(b));
  // The contents are ones a text format must escape or could lose: quotes, backslashes, line
  // breaks, control bytes, and an empty entry in the middle of a list. In the utf8 case the
  // literal is split before the e, which is a hexadecimal digit and would otherwise be read as
  // part of the \x9F escape.
  struct Case {
    const char* name;
    RegistryValue value;
  } cases[] = {
      {"", RegistryValue::String("default text")},
      {"plain", RegistryValue::String("LumivaneX Class")},
      {"quoted", RegistryValue::String("a \"quote\", a \\ back\\slash,\nnew line\ttab \x01 end")},
      {"utf8", RegistryValue::String("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC")},
      {"empty", RegistryValue::String("")},
      {"expand", RegistryValue::ExpandString("%HOME%\\bin")},
      {"multi", RegistryValue::MultiString({"--start", "", "--name \"x\""})},
      {"multi-empty", RegistryValue::MultiString({})},
      {"dword-max", RegistryValue::Dword(0xFFFFFFFFu)},
      {"dword-zero", RegistryValue::Dword(0)},
      {"qword-max", RegistryValue::Qword(0xFFFFFFFFFFFFFFFFull)},
      {"binary", RegistryValue::Binary(all_bytes)},
      {"binary-empty", RegistryValue::Binary({})},
      {"value with \\ and \"", RegistryValue::Dword(7)},
  };
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, "Software\\Lumivane\\Values", &key), kErrorSuccess);
  for (const Case& c : cases) ASSERT_EQ(key.SetValue(c.name, c.value), kErrorSuccess) << c.name;

  // Opened again by a path in other letter case, so the values are read through a fresh lookup and
  // not through the handle that wrote them.
  RegistryKey reopened;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, "software\\LUMIVANE\\values", &reopened), kErrorSuccess);
  for (const Case& c : cases) {
    // Declared inside the loop so that no result of the case before can pass for this one.
    RegistryValue read;
    ASSERT_EQ(reopened.QueryValue(c.name, &read), kErrorSuccess) << c.name;
    EXPECT_EQ(read, c.value) << c.name;
  }
}

// The first spelling of a name stays. Setting THREADINGMODEL replaces the data of ThreadingModel,
// and creating ALPHA opens the existing Alpha.
TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirCase) {
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\MixedCase", &key), kErrorSuccess);
  ASSERT_EQ(key.SetValue("ThreadingModel", RegistryValue::String("Apartment")), kErrorSuccess);
  ASSERT_EQ(key.SetValue("THREADINGMODEL", RegistryValue::String("Both")), kErrorSuccess);
  for (const char* sub : {"beta", "Alpha", "GAMMA"}) {
    RegistryKey child;
    ASSERT_EQ(key.CreateSubKey(sub, &child), kErrorSuccess);
  }
  // Starts as true, so the check below holds only if the call really writes false.
  bool created = true;
  RegistryKey again;
  ASSERT_EQ(key.CreateSubKey("ALPHA", &again, &created), kErrorSuccess);
  EXPECT_FALSE(created);

  std::vector<std::string> values, subkeys;
  ASSERT_EQ(key.ValueNames(&values), kErrorSuccess);
  ASSERT_EQ(key.SubKeyNames(&subkeys), kErrorSuccess);
  EXPECT_EQ(values, std::vector<std::string>{"ThreadingModel"});
  // Subkeys are listed in order without regard to case, not as created. A bytewise sort would give
  // Alpha, GAMMA, beta, because capitals come before small letters.
  EXPECT_EQ(subkeys, (std::vector<std::string>{"Alpha", "beta", "GAMMA"}));
  std::string text;
  ASSERT_EQ(key.QueryString("threadingmodel", &text), kErrorSuccess);
  EXPECT_EQ(text, "Both");
}

TEST_F(RegistryTest, ClassesRootIsTheMachineSoftwareClassesAndUserIsItsOwnHive) {
  RegistryKey clsid;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kClassesRoot, "CLSID\\{1}", &clsid), kErrorSuccess);
  ASSERT_EQ(clsid.SetValue("", RegistryValue::String("through the view")), kErrorSuccess);

  RegistryKey machine;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, "SOFTWARE\\Classes\\CLSID\\{1}", &machine), kErrorSuccess);
  std::string text;
  ASSERT_EQ(machine.QueryString("", &text), kErrorSuccess);
  EXPECT_EQ(text, "through the view");

  RegistryKey user;
  // What was written through the classes root went to the machine's hive alone, so the same path
  // below the current user is missing.
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, "Software\\Classes\\CLSID\\{1}", &user), kErrorFileNotFound);
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Own", &user), kErrorSuccess);
  // Key names stand as readable text in a hive file, so searching the raw bytes shows which hive
  // received the key.
  EXPECT_NE(ReadFile(HiveFile("current_user.hive")).find("Own"), std::string::npos);
  EXPECT_EQ(ReadFile(HiveFile("local_machine.hive")).find("Own"), std::string::npos);

  // The roots exist before anything is written below them.
  RegistryKey root;
  unsetenv(kRegistryFolderVariable);
  // This folder does not exist yet, and still both opening the root and writing to it must
  // succeed. It lies inside folder_, so TearDown removes it with the rest.
  setenv(kRegistryFolderVariable, (folder_ + "/fresh").c_str(), 1);
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kClassesRoot, "", &root), kErrorSuccess);
  EXPECT_EQ(root.SetValue("x", RegistryValue::Dword(1)), kErrorSuccess);
}

TEST_F(RegistryTest, FailuresGiveTheirWindowsCodes) {
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, "A\\B\\C", &key), kErrorSuccess);
  ASSERT_EQ(key.SetValue("n", RegistryValue::Dword(5)), kErrorSuccess);
  RegistryKey a;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, "A", &a), kErrorSuccess);

  RegistryKey out;
  RegistryValue value;
  std::string text;
  // One character more than the 255 that Windows allows in a key name.
  const std::string long_name(256, 'k');
  // The calls run while the array is being filled, in the order of the list. The failing deletes
  // must change nothing, since later entries and the checks after the loop still need A\B\C.
  struct Case {
    const char* what;
    ErrorCode got;
    ErrorCode expected;
  } cases[] = {
      {"open a missing key", RegistryKey::Open(RegistryRoot::kLocalMachine, "A\\X", &out), kErrorFileNotFound},
      {"empty path part", RegistryKey::Open(RegistryRoot::kLocalMachine, "A\\\\B", &out), kErrorInvalidParameter},
      {"over-long key name", RegistryKey::Create(RegistryRoot::kLocalMachine, long_name, &out), kErrorInvalidParameter},
      {"missing value", key.QueryValue("absent", &value), kErrorFileNotFound},
      {"string of a number", key.QueryString("n", &text), kErrorUnsupportedType},
      {"delete a missing value", key.DeleteValue("absent"), kErrorFileNotFound},
      {"delete a key with subkeys", a.DeleteSubKey("B"), kErrorAccessDenied},
      {"delete a missing key", a.DeleteSubKey("Z"), kErrorFileNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  // Removes B together with C, to which `key` still refers. Calls through that handle then report
  // a deleted key, and SetValue must not bring it back, while a fresh open by path finds nothing.
  ASSERT_EQ(a.DeleteTree("B"), kErrorSuccess);
  EXPECT_EQ(key.QueryValue("n", &value), kErrorKeyDeleted);
  EXPECT_EQ(key.SetValue("n", RegistryValue::Dword(6)), kErrorKeyDeleted);
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, "A\\B", &out), kErrorFileNotFound);
  // A failing call also leaves its code as the thread's error, so this is read right after the
  // failed open, before another call can replace it.
  EXPECT_EQ(ThreadError(), kErrorFileNotFound);
}

TEST_F(RegistryTest, DeleteTreeOfTheKeyItselfKeepsTheKey) {
  RegistryKey key, child;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, "Keep", &key), kErrorSuccess);
  // One call makes both levels, so the tree below the key is two deep.
  ASSERT_EQ(key.CreateSubKey("child\\grandchild", &child), kErrorSuccess);
  ASSERT_EQ(key.SetValue("v", RegistryValue::String("x")), kErrorSuccess);
  ASSERT_EQ(key.DeleteTree(""), kErrorSuccess);
  std::vector<std::string> names;
  // That this succeeds shows the handle is still good; after the deletion of the key itself it
  // would give kErrorKeyDeleted.
  ASSERT_EQ(key.SubKeyNames(&names), kErrorSuccess);
  EXPECT_TRUE(names.empty());
  ASSERT_EQ(key.ValueNames(&names), kErrorSuccess);
  EXPECT_TRUE(names.empty());
}

TEST_F(RegistryTest, CorruptHiveIsReportedAndLeftAsItIs) {
  const std::string path = HiveFile("local_machine.hive");
  // The first line is a valid header and only the quote in the second is never closed, so the
  // refusal must come from reading the records.
  const std::string garbage = "lumivane registry hive 1\nkey \"unterminated\n";
  ASSERT_EQ(MakeFolders(folder_), kErrorSuccess);
  ASSERT_EQ(ReplaceFileContent(path, garbage), kErrorSuccess);
  RegistryKey key;
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, "", &key), kErrorRegistryCorrupt);
  // Create is the risky call: had it taken the unreadable hive for an empty one, it would have
  // written a new file over the old content.
  EXPECT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, "New", &key), kErrorRegistryCorrupt);
  EXPECT_EQ(ReadFile(path), garbage);
}

// A pipe in place of the hive held every registry call (and lumivane-regsvr) in its open; it
// and a folder are no hive, refused like a corrupt one and left where they are.
TEST_F(RegistryTest, AHiveThatIsNoRegularFileIsRefusedAndLeftAsItIs) {
  const std::string path = HiveFile("local_machine.hive");
  ASSERT_EQ(MakeFolders(folder_), kErrorSuccess);
  const struct {
    const char* kind;
    // The two system calls are wrapped in lambdas without captures, which convert to this plain
    // function pointer and fix the mode for each kind.
    int (*make)(const char*);
  } cases[] = {
      {"pipe", [](const char* at) { return mkfifo(at, 0600); }},
      {"folder", [](const char* at) { return mkdir(at, 0700); }},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.make(path.c_str()), 0) << c.kind;
    RegistryKey key;
    EXPECT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, "", &key), kErrorRegistryCorrupt) << c.kind;
    EXPECT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, "New", &key), kErrorRegistryCorrupt) << c.kind;
    struct stat info {};
    // The entry is examined without opening it, because opening a pipe for reading waits until a
    // writer appears.
    ASSERT_EQ(lstat(path.c_str(), &info), 0) << c.kind;
    EXPECT_FALSE(S_ISREG(info.st_mode)) << c.kind;
    // Frees the path for the next case, as mkdir fails on an existing entry. A folder can be
    // removed this way only while empty, so this also fails if something was written into it.
    ASSERT_EQ(std::remove(path.c_str()), 0) << c.kind;
  }
}

// Each writer adds its own keys; without the hive lock, read-change-write cycles of different
// writers would overwrite each other's keys.
TEST_F(RegistryTest, ConcurrentWritersFromProcessesAndThreadsLoseNothing) {
  constexpr int kProcesses = 4;
  constexpr int kThreads = 2;
  constexpr int kKeys = 40;
  // Reports by return value because it also runs in child processes, where a failed test assertion
  // would never reach the parent; only the exit status does.
  auto write_keys = [](const std::string& prefix) {
    for (int i = 0; i < kKeys; ++i) {
      RegistryKey key;
      if (RegistryKey::Create(RegistryRoot::kClassesRoot, "Writers\\" + prefix + std::to_string(i), &key) != kErrorSuccess ||
          key.SetValue("", RegistryValue::Dword(static_cast<std::uint32_t>(i))) != kErrorSuccess) {
        return false;
      }
    }
    return true;
  };
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // The children are forked before any thread starts. A child gets only the calling thread, so a
    // lock held by another thread at that moment would stay locked in it for good.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // _exit keeps the child from running the rest of the test program and from flushing output
    // buffers copied from the parent.
    if (pid == 0) _exit(write_keys("process" + std::to_string(p) + "-") ? 0 : 1);
    children.push_back(pid);
  }
  std::vector<std::thread> threads;
  // Integers, not bools: std::vector<bool> packs its elements into shared words, and two threads
  // writing neighbours would race.
  std::vector<int> ok(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { ok[t] = write_keys("thread" + std::to_string(t) + "-"); });
  }
  for (std::thread& t : threads) t.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit status, so WIFEXITED is asked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(ok[t]);

  RegistryKey writers;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kClassesRoot, "Writers", &writers), kErrorSuccess);
  std::vector<std::string> names;
  ASSERT_EQ(writers.SubKeyNames(&names), kErrorSuccess);
  // The prefixes make all names distinct, so (4 + 2) * 40 = 240 subkeys must exist; a single lost
  // update lowers the count.
  EXPECT_EQ(names.size(), static_cast<std::size_t>((kProcesses + kThreads) * kKeys));
}

// A batch writes its changes once, at its end; until then this thread sees them and everyone
// else the hive as it was, and other writers wait for the batch and keep their own changes.
TEST_F(RegistryTest, ABatchWritesItsChangesAtItsEndWhileOthersSeeTheHiveAsBefore) {
  RegistryKey before;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kClassesRoot, "Before", &before), kErrorSuccess);
  ASSERT_EQ(before.SetValue("gone", RegistryValue::Dword(1)), kErrorSuccess);
  const std::string path = HiveFile("local_machine.hive");
  const std::string old_text = ReadFile(path);
  // What another thread, which reads the hive file, finds of the value `name` of `key`.
  auto seen_elsewhere = [](const char* key, const char* name) {
    RegistryValue value;
    std::thread([&] {
      RegistryKey opened;
      if (RegistryKey::Open(RegistryRoot::kClassesRoot, key, &opened) != kErrorSuccess) return;
      opened.QueryValue(name, &value);
    }).join();
    return value;
  };
  // Declared outside the block because it is joined only after the batch has ended, which its
  // writes may have to wait for.
  std::thread other_writer;
  {
    RegistryBatch batch(RegistryRoot::kClassesRoot);
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kClassesRoot, "InBatch\\Sub", &key), kErrorSuccess);
    ASSERT_EQ(key.SetValue("v", RegistryValue::Dword(7)), kErrorSuccess);
    {
      RegistryBatch joined(RegistryRoot::kLocalMachine);  // the same hive: it joins
      ASSERT_EQ(before.DeleteValue("gone"), kErrorSuccess);
      // The inner commit succeeds but writes nothing yet: the file is compared with its old text
      // further down, while the outer batch is still open.
      EXPECT_EQ(joined.Commit(), kErrorSuccess);
    }
    RegistryValue value;
    ASSERT_EQ(key.QueryValue("v", &value), kErrorSuccess);
    EXPECT_EQ(value, RegistryValue::Dword(7));
    EXPECT_EQ(before.QueryValue("gone", &value), kErrorFileNotFound);
    EXPECT_EQ(ReadFile(path), old_text);
    EXPECT_EQ(seen_elsewhere("InBatch\\Sub", "v"), RegistryValue());
    EXPECT_EQ(seen_elsewhere("Before", "gone"), RegistryValue::Dword(1));
    // The other hive is not in the batch.
    RegistryKey user;
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, "Own", &user), kErrorSuccess);
    EXPECT_NE(ReadFile(HiveFile("current_user.hive")).find("Own"), std::string::npos);
    // Whether this thread reaches the hive before or after the commit is a matter of timing. In
    // both cases it must build on the committed content, or the batch's changes would be missing
    // in the checks at the end.
    other_writer = std::thread([] {
      RegistryKey key;
      EXPECT_EQ(RegistryKey::Create(RegistryRoot::kClassesRoot, "Waited", &key), kErrorSuccess);
      EXPECT_EQ(key.SetValue("w", RegistryValue::Dword(2)), kErrorSuccess);
    });
    EXPECT_EQ(batch.Commit(), kErrorSuccess);
    EXPECT_EQ(batch.Commit(), kErrorSuccess) << "a second commit does nothing";
  }
  other_writer.join();
  EXPECT_EQ(seen_elsewhere("InBatch\\Sub", "v"), RegistryValue::Dword(7));
  EXPECT_EQ(seen_elsewhere("Before", "gone"), RegistryValue());
  EXPECT_EQ(seen_elsewhere("Waited", "w"), RegistryValue::Dword(2));
}

// A process that ends in the middle of a batch (killed, crashed) leaves the hive as it was,
// whole, and its lock free.
TEST_F(RegistryTest, ABatchCutOffByTheEndOfItsProcessLeavesTheHiveAsItWas) {
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kClassesRoot, "Kept", &key), kErrorSuccess);
  const std::string old_text = ReadFile(HiveFile("local_machine.hive"));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    RegistryBatch batch(RegistryRoot::kClassesRoot);
    RegistryKey lost;
    // The exit status tells the parent that the batch did hold a change; without one, an unchanged
    // file would prove nothing.
    const bool made = RegistryKey::Create(RegistryRoot::kClassesRoot, "Lost", &lost) == kErrorSuccess;
    _exit(made ? 0 : 1);  // no destructor runs, as in a crash
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(HiveFile("local_machine.hive")), old_text);
  // Needs the lock that the ended process held, and would wait here if it were still taken. The
  // write must not bring in the lost key either.
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kClassesRoot, "After", &key), kErrorSuccess);
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kClassesRoot, "Lost", &key), kErrorFileNotFound);
}

// A reference to an unset variable stays as written, percent signs included, and so do a lone
// percent sign and an empty pair.
TEST(RegistryExpansionTest, ReplacesSetVariablesOnly) {
  setenv("LUMIVANE_TEST_EXPAND", "/opt/x", 1);
  unsetenv("LUMIVANE_TEST_UNSET");
  // In the second case the percent sign that closes the first reference must not open another: b
  // is copied as text, and the next percent sign starts the second reference, giving
  // a/opt/xb/opt/x.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"%LUMIVANE_TEST_EXPAND%/bin", "/opt/x/bin"},
      {"a%LUMIVANE_TEST_EXPAND%b%LUMIVANE_TEST_EXPAND%", "a/opt/xb/opt/x"},
      {"%LUMIVANE_TEST_UNSET%/bin", "%LUMIVANE_TEST_UNSET%/bin"},
      {"100% sure", "100% sure"},
      {"%%", "%%"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandEnvironmentReferences(c.text), c.expected) << c.text;
}

// Escapes and binary payloads take hexadecimal digits of either case, two per byte, and nothing
// else.
TEST(RegistryHiveTest, HexadecimalEscapesAndPayloadsTakeDigitsOfEitherCase) {
  // An escape takes exactly two digits: in a\x4ab, 4a gives J and the b stays a letter although it
  // is a digit too. Among the refused payloads, abc has an odd number of digits, and " a" begins
  // with a space that a lenient number parser would skip.
  struct Case {
    const char* record;
    bool read;
    RegistryValue value;
  };
  const Case cases[] = {
      {"value \"v\" sz \"a\\x4ab\"", true, RegistryValue::String("aJb")},
      {"value \"v\" sz \"a\\x4Ab\\x7f\"", true, RegistryValue::String("aJb\x7f")},
      {"value \"v\" sz \"\\xg1\"", false, {}},
      {"value \"v\" sz \"\\x4\"", false, {}},
      {"value \"v\" binary \"0aFF7c\"", true, RegistryValue::Binary({0x0a, 0xff, 0x7c})},
      {"value \"v\" binary \"\"", true, RegistryValue::Binary({})},
      {"value \"v\" binary \"0g\"", false, {}},
      {"value \"v\" binary \"abc\"", false, {}},
      {"value \"v\" binary \" a\"", false, {}},
  };
  for (const Case& c : cases) {
    registry_detail::HiveKey root;
    // The smallest hive that can hold a value: the header, the root key with its empty name, then
    // the record under test.
    const std::string text = std::string("lumivane registry hive 1\nkey \"\"\n") + c.record + "\n";
    ASSERT_EQ(registry_detail::ParseHive(text, &root), c.read) << c.record;
    // Values are looked at only after a successful parse, since at() throws for a name that is
    // absent.
    if (c.read) {
      EXPECT_EQ(root.values.at("v").value, c.value) << c.record;
    }
  }
}

}  // namespace
}  // namespace os
