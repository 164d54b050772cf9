/*
 * The settings tests hand name and value pairs to ReadSettings through Read and compare the
 * ModuleSettings that come back; the last test gives single folder descriptors to
 * Browser_InitDirInfo. Between them they pin how values are cut, which numbers are taken, when a
 * default stays and which complaints reach stderr. The trace log level lives outside the returned
 * settings and "loglevel" changes it, so each test that looks for a log line sets the level itself
 * before it reads.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/browser/image_folders.h"
#include "mirror_plugin/entry/module_settings.h"
#include "tests/support/stderr_capture.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {
namespace {

// Major version 6 lies above the limit of 5 that the transport messages name, so with this default
// version "auto" gives kind 3.
const os::OsVersion kLinux6{6, 1, 0, "Linux 6.1.0 x86_64"};

// `raw` points into the strings of `texts`. `texts` must therefore keep its contents once `raw` is
// filled, and the object must live until the call that reads `raw` has returned.
struct Pairs {
  Pairs() = default;
  explicit Pairs(std::vector<std::pair<std::string, std::string>> values)
      : texts(std::move(values)) {
    // The pair is bound by reference because c_str() of a copy would dangle after each turn of the
    // loop.
    for (const auto& [name, value] : texts) raw.push_back({name.c_str(), value.c_str()});
  }
  // The list is converted to a vector explicitly, so that the delegation reaches the constructor
  // above instead of choosing this one again.
  Pairs(std::initializer_list<std::pair<std::string, std::string>> values)
      : Pairs(std::vector<std::pair<std::string, std::string>>(values)) {}
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<ssc::NameValuePair> raw;
};

// The last argument is the folder that a relative image folder path is joined to. The returned
// settings are examined after a temporary Pairs is gone, so the tests rely on values that
// ReadSettings has kept for itself.
ModuleSettings Read(const Pairs& pairs, const os::OsVersion& version = kLinux6) {
  return ReadSettings(pairs.raw.data(), static_cast<uint32_t>(pairs.raw.size()), version,
                      "C:\\Program Files\\Lumivane\\");
}

// A fixed-width field that is full has no terminating zero, so the length search stops at `size`:
// the 8 bytes of "LUMIVANE" come back whole, while a zero-filled field gives an empty string.
std::string Text(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

// Each value is longer than its field and loses its tail: 8 bytes stay for the vendor, 16 for the
// product, 4 for the revision and 259 characters for the symlink prefix. The mixed spellings of
// the names also show that letter case does not matter.
TEST(ReadSettingsTest, IdentificationsAreCutToTheirWidths) {
  const ModuleSettings settings = Read(Pairs{{"VendorId", "LUMIVANE-EXTRA"},
                                             {"productid", "01234567890123456789"},
                                             {"revisionlevel", "2.15x"},
                                             {"symlink", std::string(300, 's')}});
  EXPECT_EQ(Text(settings.vendor_id.data(), 8), "LUMIVANE");
  EXPECT_EQ(Text(settings.product_id.data(), 16), "0123456789012345");
  EXPECT_EQ(Text(settings.revision.data(), 4), "2.15");
  EXPECT_EQ(settings.symlink_prefix, std::string(259, 's'));
}

// Without any pair the revision and the tracker times still get usable values, and the transport
// is kind 2, the same kind that "msinitiator" selects.
TEST(ReadSettingsTest, DefaultsWhenAbsent) {
  const ModuleSettings settings = Read(Pairs());
  EXPECT_EQ(Text(settings.revision.data(), 4), "0001");
  EXPECT_EQ(Text(settings.vendor_id.data(), 8), "");
  EXPECT_EQ(settings.transport_kind, 2u);
  EXPECT_EQ(settings.replication_threshold, 0u);
  EXPECT_EQ(settings.shutdown_type, 0u);
  EXPECT_FALSE(settings.volumes);
  EXPECT_EQ(settings.logger, nullptr);
  EXPECT_EQ(settings.initiator_iqn_prefix, "iqn.2026-12.local.lumivane.duplane:");
  EXPECT_EQ(settings.tracker_times.timer_period_ms, 20000u);
  EXPECT_EQ(settings.tracker_times.page_age_seconds, 20u);
}

// Zero counts as no setting for these two times, just as text that is no number does, and both
// leave 20000 ms and 20 s in place. Hexadecimal is accepted: "0x3E8" is 3 * 256 + 14 * 16 + 8 =
// 1000.
TEST(ReadSettingsTest, TrackerTimesAreTakenUnlessZeroOrNoNumber) {
  struct Case {
    const char* timer;
    const char* page_age;
    uint32_t timer_ms;
    uint32_t page_age_s;
  };
  const Case cases[] = {
      {"250", "2", 250, 2},
      {"0x3E8", "1", 1000, 1},
      {"0", "0", 20000, 20},
      {"soon", "", 20000, 20},
  };
  for (const Case& c : cases) {
    const TrackerTimes times =
        Read(Pairs{{"Tracker_Timer_Ms", c.timer}, {"tracker_page_age_s", c.page_age}})
            .tracker_times;
    EXPECT_EQ(times.timer_period_ms, c.timer_ms) << c.timer;
    EXPECT_EQ(times.page_age_seconds, c.page_age_s) << c.page_age;
  }
}

TEST(ReadSettingsTest, InitiatorIqnPrefixIsTakenUnlessEmpty) {
  EXPECT_EQ(Read(Pairs{{"InitiatorIqnPrefix", "iqn.2030-01.example.mirror:"}}).initiator_iqn_prefix,
            "iqn.2030-01.example.mirror:");
  EXPECT_EQ(Read(Pairs{{"initiatoriqnprefix", ""}}).initiator_iqn_prefix, kDefaultInitiatorIqnPrefix);
}

// A named transport wins over the system version, "auto" and "system" decide by the major version,
// and an unknown word falls back to kind 2 with a complaint. The empty version {} has major
// version 0 and gives kind 2 with a message of its own.
TEST(ReadSettingsTest, TransportFollowsTheValueOrTheSystemVersion) {
  struct Case {
    std::string value;
    os::OsVersion version;
    uint32_t kind;
    const char* trace;
  };
  const Case cases[] = {
      {"msinitiator", kLinux6, 2, ""},
      {"INTERNAL", kLinux6, 3, ""},
      {"auto", kLinux6, 3,
       "HA: SscPort_InitEx: OS major version more then 5, then will be used "
       "internal transport."},
      {"system",
       {5, 2, 0, "old"},
       2,
       "HA: SscPort_InitEx: OS major version less or equel to 5, "
       "then will be used msinitiator transport."},
      {"auto", {}, 2, "HA: *** SscPort_InitEx: Will be used ms initiator transport.\r\n"},
      {"carrier pigeon", kLinux6, 2,
       "HA: *SscPort_InitEx: Wrong parameter value: 'transport' = 'carrier pigeon'\r\n"},
  };
  SetTraceLogLevel(3);
  for (const Case& c : cases) {
    // Each case has its own capture, so a line logged for an earlier case cannot satisfy a later
    // one.
    test_support::StderrCapture capture;
    EXPECT_EQ(Read(Pairs{{"transport", c.value}}, c.version).transport_kind, c.kind) << c.value;
    // An empty expected trace is found at position 0 of any text, so the "msinitiator" and
    // "INTERNAL" rows check only the kind.
    EXPECT_NE(capture.Text().find(c.trace), std::string::npos) << capture.Text();
  }
}

// The six pauses share one rule and are fed the same value together. Zero keeps the default
// silently, whereas a sign, a suffix, a leading space, an empty text or a number beyond 32 bits
// keeps it with a warning; 4294967296 is one more than a uint32_t holds.
TEST(ReadSettingsTest, LinkPausesAreTakenUnlessZeroAndAWrongOneIsLogged) {
  const ModuleSettings absent = Read(Pairs());
  EXPECT_EQ(absent.link_pacing.login_retry_ms, 5000u);
  EXPECT_EQ(absent.link_pacing.auto_sync_cycle_ms, 5000u);
  EXPECT_EQ(absent.link_pacing.sync_poll_ms, 1000u);
  EXPECT_EQ(absent.link_pacing.name_only_grace_ms, 3000u);
  EXPECT_EQ(absent.link_pacing.version_retry_ms, 1000u);
  EXPECT_EQ(absent.link_pacing.version_retry_max_ms, 10000u);
  struct Case {
    std::string value;
    uint32_t taken;  // 0: each default kept
    bool warned;
  };
  const Case cases[] = {{"250", 250, false}, {"0x10", 16, false}, {"1", 1, false},
                        {"0", 0, false},     {"-1", 0, true},     {"", 0, true},
                        {"2s", 0, true},     {" 250", 0, true},   {"4294967296", 0, true}};
  SetTraceLogLevel(3);
  for (const Case& c : cases) {
    test_support::StderrCapture capture;
    const ModuleSettings settings = Read(Pairs{
        {"partner_login_retry_ms", c.value}, {"AUTO_SYNC_CYCLE_MS", c.value}, {"sync_poll_ms", c.value},
        {"name_only_grace_ms", c.value}, {"partner_version_retry_ms", c.value},
        {"partner_version_retry_max_ms", c.value}});
    // The fallback differs from field to field, so a row with `taken` 0 expects 5000, 5000, 1000,
    // 3000, 1000 and 10000 in this order.
    EXPECT_EQ(settings.link_pacing.login_retry_ms, c.taken ? c.taken : 5000u) << "'" << c.value << "'";
    EXPECT_EQ(settings.link_pacing.auto_sync_cycle_ms, c.taken ? c.taken : 5000u) << "'" << c.value << "'";
    EXPECT_EQ(settings.link_pacing.sync_poll_ms, c.taken ? c.taken : 1000u) << "'" << c.value << "'";
    EXPECT_EQ(settings.link_pacing.name_only_grace_ms, c.taken ? c.taken : 3000u) << "'" << c.value << "'";
    EXPECT_EQ(settings.link_pacing.version_retry_ms, c.taken ? c.taken : 1000u) << "'" << c.value << "'";
    EXPECT_EQ(settings.link_pacing.version_retry_max_ms, c.taken ? c.taken : 10000u) << "'" << c.value << "'";
    // The names must be spelled as in the pairs above, because the warning repeats the name as it
    // was given, capitals included.
    for (const char* name : {"partner_login_retry_ms", "AUTO_SYNC_CYCLE_MS", "sync_poll_ms", "name_only_grace_ms",
                             "partner_version_retry_ms", "partner_version_retry_max_ms"}) {
      const bool warned =
          capture.Text().find(std::string("Wrong parameter value: '") + name + "' = '" + c.value + "'") !=
          std::string::npos;
      EXPECT_EQ(warned, c.warned) << name << ": " << capture.Text();
    }
  }
}

// The log's interval of refusals is taken as it stands, 0 writing every refusal's line.
TEST(ReadSettingsTest, TheRefusalLogsIntervalIsTakenAndMayBeZero) {
  const ModuleSettings absent = Read(Pairs());
  EXPECT_EQ(absent.refusal_limits.log_interval_ms, 60000u);
  // Zero is a real setting here, so it cannot also stand for "default kept" as it does for the
  // link pauses; an empty optional marks those rows.
  struct Case {
    std::string value;
    std::optional<uint32_t> number;  // none: no number, each default kept
  };
  const Case cases[] = {{"250", 250}, {"0x10", 16}, {"0", 0}, {"-1", std::nullopt}, {"2s", std::nullopt}};
  for (const Case& c : cases) {
    const ModuleSettings settings = Read(Pairs{{"refusal_log_interval_ms", c.value}});
    EXPECT_EQ(settings.refusal_limits.log_interval_ms, c.number.value_or(60000u)) << "'" << c.value << "'";
  }
}

TEST(ReadSettingsTest, NumbersAndChoices) {
  // Reading "loglevel" changes the level that TraceLogLevel returns, so the old one is put back at
  // the end. The checks in between are EXPECTs, which do not leave the test early and skip that
  // step.
  const int32_t saved = TraceLogLevel();
  const ModuleSettings settings = Read(Pairs{{"loglevel", "0x1F"},
                                             {"rpl_threshold", "0x100"},
                                             {"node_shutdown_type", "alua_unavalable_state"},
                                             {"odx_partner_task_limit_ms", "5000"},
                                             {"volumes", "YES"}});
  EXPECT_EQ(TraceLogLevel(), 31);
  EXPECT_EQ(settings.odx_partner_task_limit_ms, 5000u);
  // Absence of the limit means 0, even when other pairs are present.
  EXPECT_EQ(Read(Pairs{{"volumes", "no"}}).odx_partner_task_limit_ms, 0u);
  EXPECT_EQ(settings.replication_threshold, 256u);
  EXPECT_EQ(settings.shutdown_type, 1u);
  EXPECT_TRUE(settings.volumes);
  // An unknown shutdown type that follows a known one does not reset it: the 1 set by the first
  // pair stays.
  EXPECT_EQ(Read(Pairs{{"node_shutdown_type", "alua_unavalable_state"},
                       {"node_shutdown_type", "something else"}})
                .shutdown_type,
            1u);
  // A leading zero makes the number octal, so "017" is 8 + 7 = 15.
  Read(Pairs{{"loglevel", "017"}});
  EXPECT_EQ(TraceLogLevel(), 15);
  SetTraceLogLevel(saved);
}

TEST(ReadSettingsTest, UnknownNamesAreReportedAndANullNameEndsThePairs) {
  SetTraceLogLevel(3);
  Pairs pairs{{"colour", "blue"}, {"vendorid", "ENDED"}};
  // Only the name is cleared and the value "ENDED" stays, so the empty vendor below shows that the
  // pair was not applied.
  pairs.raw[1].name = nullptr;
  test_support::StderrCapture capture;
  const ModuleSettings settings = Read(pairs);
  EXPECT_NE(capture.Text().find("HA: *SscPort_InitEx: Unused parameter: 'colour'\r\n"),
            std::string::npos);
  EXPECT_EQ(Text(settings.vendor_id.data(), 8), "");
}

// The malformed first descriptor takes no slot, so img0 to img63 fill the 64 entries and entry 63
// is img63. The two left over are returned word for word in ignored_image_folders, where the
// malformed one does not appear. The default folder is the first one accepted, with a backslash
// added.
TEST(ReadSettingsTest, ImageFoldersFillTheTableUpToItsCapacity) {
  std::vector<std::pair<std::string, std::string>> values;
  values.emplace_back("imagedir", "bad descriptor");
  for (int i = 0; i < 66; ++i) {
    values.emplace_back("imagedir", "C:\\images" + std::to_string(i) + "|cdfvm|img" +
                                        std::to_string(i) + "|img,lvdsk");
  }
  const ModuleSettings settings = Read(Pairs(values));
  EXPECT_EQ(settings.image_folders.count, 64u);
  EXPECT_EQ(settings.default_image_folder, "C:\\images0\\");
  EXPECT_EQ(settings.image_folders.entries[63].alias, "img63");
  EXPECT_EQ(settings.ignored_image_folders,
            (std::vector<std::string>{"C:\\images64|cdfvm|img64|img,lvdsk",
                                      "C:\\images65|cdfvm|img65|img,lvdsk"}));
}

// The fields are path, flags, alias, extensions and an optional comment. The rows fix the flag
// bits: c is 0x01, f 0x04, v 0x08 and, from "cm" = 0x11, m 0x10; "cdfvm" = 0x1F leaves 0x02 for d.
// An empty field among the first four, or an alias with ':' or '*', is refused.
TEST(BrowserInitDirInfoTest, ReadsTheDescriptorFields) {
  struct Case {
    const char* descriptor;
    bool accepted;
    const char* path;
    uint32_t rights;
  };
  const Case cases[] = {
      {"C:\\images|cdfvm|images|img,lvdsk|note", true, "C:\\images", 0x1F},
      {"*|v|drives|*", true, "*", 0x08},
      {"pool|cm|pool|img", true, "C:\\Program Files\\Lumivane\\pool", 0x11},
      {"\\\\server\\share|f|share|img", true, "\\\\server\\share", 0x04},
      {"C:\\images|cx|images|img", true, "C:\\images", 0x01},  // x is reported and skipped
      {"C:\\images||images|img", false, nullptr, 0},
      {"C:\\images|c||img", false, nullptr, 0},
      {"C:\\images|c|images|", false, nullptr, 0},
      {"|c|images|img", false, nullptr, 0},
      {"C:\\images|c|im:ages|img", false, nullptr, 0},
      {"C:\\images|c|im*ages|img", false, nullptr, 0},
      {"C:\\images|c|images", false, nullptr, 0},
  };
  SetTraceLogLevel(3);
  for (const Case& c : cases) {
    test_support::StderrCapture capture;
    ImageFolder folder;
    ASSERT_EQ(Browser_InitDirInfo(folder, c.descriptor, "C:\\Program Files\\Lumivane\\"),
              c.accepted)
        << c.descriptor;
    // A refused descriptor has no expected path, and its null must not reach the comparison below.
    if (!c.accepted) continue;
    EXPECT_EQ(folder.path, c.path);
    EXPECT_EQ(folder.rights, c.rights) << c.descriptor;
    // Only the "cx" row expects 0x01, so this picks out the case with the unknown flag.
    if (c.rights == 0x01) {
      EXPECT_NE(capture.Text().find("Lv: *** Browser_InitDirInfo: Unknown directory flag: 'x'!\r\n"),
                std::string::npos);
    }
  }
  ImageFolder folder;
  ASSERT_TRUE(Browser_InitDirInfo(folder, "C:\\images|cdfvm|images|img,lvdsk|note", ""));
  EXPECT_EQ(folder.alias, "images");
  EXPECT_EQ(folder.extensions, "img,lvdsk");
  EXPECT_EQ(folder.comment, "note");
}

}  // namespace
}  // namespace duplane
