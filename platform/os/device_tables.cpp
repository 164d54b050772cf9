/*
 * Turns two text files in the coordinator's folder into lists of disks and volumes, and device
 * names into keys for searching them. Load reads the disk table first, because a volume line is
 * accepted only when the disks it names are already known. Each line is split on white space, then
 * skipped as a comment, added, or reported in refused with its line number, so one bad line does
 * not lose the others. ReadTable checks a file's type, owner, permissions and size before its
 * lines are parsed. The lookups return pointers into the tables, valid no longer than the tables
 * themselves.
 */
#include "platform/os/device_tables.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "platform/os/folders.h"

namespace os {
namespace {

constexpr std::uint32_t kMaxDiskNumber = 0x7FFFFFFF;
// A table longer than this is refused rather than read.
constexpr off_t kMaxTableBytes = 1 << 20;

// Takes plain decimal digits and nothing else. The first-character test turns away a sign or a
// space, the end test a tail such as "12x", and from_chars a value too large for Number, such as
// 300 for a std::uint8_t. max adds a tighter limit: 4294967295 fits a std::uint32_t but is above
// kMaxDiskNumber.
template <typename Number>
bool ParseNumber(std::string_view text, Number max, Number* value) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result == std::errc() && end == text.data() + text.size() && *value <= max;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A table file as its lines, with the facts the checks need.
struct TableText {
  bool present = false;
  bool private_to_owner = false;  // only the owner may read it
  std::vector<std::string> lines;
};

// Reads `path` when its owner is this user or root and nobody else may write it; else
// refuses it whole.
TableText ReadTable(const std::string& path, std::vector<std::string>* refused) {
  TableText table;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A missing table is normal and counts as empty; other open errors, a symbolic link at the
    // path among them, are reported.
    if (errno != ENOENT) refused->push_back(path + ": cannot be read");
    return table;
  }
  struct stat facts {};
  // The checks ask the open descriptor, not the path, so they describe the very file that is read
  // below even if the path changes meanwhile.
  if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    ::close(fd);
    refused->push_back(path + ": not a regular file");
    return table;
  }
  if ((facts.st_uid != ::geteuid() && facts.st_uid != 0) || (facts.st_mode & (S_IWGRP | S_IWOTH))) {
    ::close(fd);
    refused->push_back(path + ": refused, another user owns it or may write it");
    return table;
  }
  if (facts.st_size > kMaxTableBytes) {
    ::close(fd);
    refused->push_back(path + ": refused, longer than " + std::to_string(kMaxTableBytes) + " bytes");
    return table;
  }
  std::string text;
  char buffer[4096];
  // The size is bounded again here because the file may grow after fstat; the loop ends at most
  // one buffer past the limit.
  for (ssize_t n; text.size() <= std::size_t(kMaxTableBytes) && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, std::size_t(n));
  }
  ::close(fd);
  table.present = true;
  table.private_to_owner = (facts.st_mode & (S_IRWXG | S_IRWXO)) == 0;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) table.lines.push_back(line);
  return table;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  for (std::string field; stream >> field;) fields.push_back(field);
  return fields;
}

// A blank line counts as a comment, and that test comes first so that fields[0] exists. A #
// further along the line is an ordinary field.
bool IsComment(const std::vector<std::string>& fields) { return fields.empty() || fields[0][0] == '#'; }

// "DISK@OFFSET+LENGTH".
std::optional<DiskExtent> ParseExtent(std::string_view text) {
  const std::size_t at = text.find('@');
  const std::size_t plus = text.find('+');
  // For "2@1048576+4096", at is 1 and plus is 9, giving disk 2, offset 1048576 and length 4096. A
  // + before the @ would make the middle length wrap round.
  if (at == std::string_view::npos || plus == std::string_view::npos || plus < at) return std::nullopt;
  DiskExtent extent;
  // The last two tests refuse an empty extent and one whose offset plus length does not fit 64
  // bits; subtraction is used because the sum itself would wrap.
  if (!ParseNumber(text.substr(0, at), kMaxDiskNumber, &extent.disk_number) ||
      !ParseNumber(text.substr(at + 1, plus - at - 1), UINT64_MAX, &extent.starting_offset) ||
      !ParseNumber(text.substr(plus + 1), UINT64_MAX, &extent.length) || extent.length == 0 ||
      extent.starting_offset > UINT64_MAX - extent.length) {
    return std::nullopt;
  }
  return extent;
}

// Why a disk line is refused, or "" with `disk` filled.
std::string ParseDisk(const std::vector<std::string>& fields, bool private_file, DiskEntry* disk) {
  if (fields.size() != 4 && fields.size() != 6) return "a disk takes 4 or 6 fields";
  if (!ParseNumber(std::string_view(fields[0]), kMaxDiskNumber, &disk->number)) {
    return "bad disk number '" + fields[0] + "'";
  }
  const std::string& portal = fields[1];
  const std::size_t colon = portal.rfind(':');
  // Split at the last colon, so earlier colons stay in the address. Without a colon, substr takes
  // the whole text and the port keeps the value DiskEntry starts with.
  disk->portal_address = portal.substr(0, colon);
  if (colon != std::string::npos &&
      (!ParseNumber(std::string_view(portal).substr(colon + 1), std::uint16_t{65535}, &disk->portal_port) ||
       disk->portal_port == 0)) {
    return "bad portal '" + portal + "'";
  }
  if (disk->portal_address.empty()) return "bad portal '" + portal + "'";
  disk->target = fields[2];
  if (!ParseNumber(std::string_view(fields[3]), std::uint8_t{255}, &disk->lun)) {
    return "bad LUN '" + fields[3] + "'";
  }
  if (fields.size() == 6) {
    if (!private_file) return "a CHAP secret in a file that others may read";
    disk->chap_name = fields[4];
    disk->chap_secret = fields[5];
  }
  return "";
}

// Why a volume line is refused, or "" with `volume` filled.
std::string ParseVolume(const std::vector<std::string>& fields, const DeviceTables& tables,
                        const std::vector<DiskEntry>& disks, VolumeEntry* volume) {
  const std::string& id = fields[0];
  const auto guid = id.front() == '{' ? Uuid::Parse(id) : std::nullopt;
  if (!guid) return "bad volume GUID '" + id + "'";
  volume->guid = *guid;
  std::size_t next = 1;
  // The drive letter is optional: a two-character field ending in a colon is read as one, and
  // anything else here is taken as the first extent.
  if (next < fields.size() && fields[next].size() == 2 && fields[next][1] == ':') {
    if (!std::isalpha(static_cast<unsigned char>(fields[next][0]))) return "bad drive '" + fields[next] + "'";
    volume->letter = static_cast<char>(std::toupper(static_cast<unsigned char>(fields[next][0])));
    ++next;
  }
  if (next == fields.size()) return "a volume needs at least one extent";
  for (; next < fields.size(); ++next) {
    const auto extent = ParseExtent(fields[next]);
    if (!extent) return "bad extent '" + fields[next] + "'";
    const bool known = std::any_of(disks.begin(), disks.end(),
                                   [&](const DiskEntry& d) { return d.number == extent->disk_number; });
    if (!known) return "extent '" + fields[next] + "' names a disk the disk table does not hold";
    volume->extents.push_back(*extent);
  }
  // kind keeps its default here and in the volume branch of ParseDeviceName, and FindVolume
  // matches by GUID only while that default is kVolumeGuid.
  DeviceName by_guid;
  by_guid.guid = volume->guid;
  if (tables.FindVolume(by_guid)) return "volume " + id + " is listed twice";
  if (volume->letter) {
    DeviceName by_letter;
    by_letter.kind = DeviceName::Kind::kVolumeLetter;
    by_letter.letter = *volume->letter;
    if (tables.FindVolume(by_letter)) return std::string("drive ").append(1, *volume->letter).append(": is listed twice");
  }
  return "";
}

}  // namespace

std::string CoordinatorFolder() {
  const char* folder = std::getenv(kCoordinatorFolderVariable);
  // Only an absolute path is taken, since a relative one would change with the working directory;
  // an unset, empty or relative value falls back to the user's data folder.
  if (folder && folder[0] == '/') return folder;
  return UserDataFolder() + "/lumivane/vss-coordinator";
}

std::optional<DeviceName> ParseDeviceName(std::string_view name) {
  constexpr std::string_view kVolumePrefix = "\\\\?\\Volume";
  constexpr std::string_view kDevicePrefix = "\\\\.\\";
  constexpr std::string_view kDrive = "PhysicalDrive";
  DeviceName parsed;
  if (name.size() > kVolumePrefix.size() && EqualsNoCase(name.substr(0, kVolumePrefix.size()), kVolumePrefix)) {
    std::string_view id = name.substr(kVolumePrefix.size());
    // Just one trailing backslash is dropped. What is left must be 38 characters: the 36 of the
    // GUID and its two braces.
    if (id.ends_with('\\')) id.remove_suffix(1);
    if (id.size() != 38 || id.front() != '{') return std::nullopt;
    const auto guid = Uuid::Parse(id);
    if (!guid) return std::nullopt;
    parsed.guid = *guid;
    return parsed;
  }
  if (name.size() <= kDevicePrefix.size() || name.substr(0, kDevicePrefix.size()) != kDevicePrefix) {
    return std::nullopt;
  }
  const std::string_view rest = name.substr(kDevicePrefix.size());
  if (rest.size() == 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    parsed.kind = DeviceName::Kind::kVolumeLetter;
    // Stored in upper case, as ParseVolume stores its letters, so FindVolume can compare the two
    // exactly.
    parsed.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    return parsed;
  }
  // The number as the system writes it: "PhysicalDrive01" is no drive.
  const std::string_view digits = rest.substr(std::min(rest.size(), kDrive.size()));
  // The length test ensures that something follows the word. A lone 0 is accepted, but a longer
  // number may not start with 0, so each drive has one spelling of its number.
  if (rest.size() > kDrive.size() && EqualsNoCase(rest.substr(0, kDrive.size()), kDrive) &&
      !(digits.size() > 1 && digits[0] == '0') && ParseNumber(digits, kMaxDiskNumber, &parsed.number)) {
    parsed.kind = DeviceName::Kind::kPhysicalDrive;
    return parsed;
  }
  return std::nullopt;
}

DeviceTables DeviceTables::Load(const std::string& folder, std::vector<std::string>* refused) {
  std::vector<std::string> ignored;
  // Without a caller's list the same checks run, and the reasons are dropped with this local one.
  if (!refused) refused = &ignored;
  DeviceTables tables;
  const std::string disk_path = folder + "/" + kDiskTableFile;
  const TableText disk_text = ReadTable(disk_path, refused);
  for (std::size_t i = 0; i < disk_text.lines.size(); ++i) {
    const std::vector<std::string> fields = Fields(disk_text.lines[i]);
    if (IsComment(fields)) continue;
    DiskEntry disk;
    std::string why = ParseDisk(fields, disk_text.private_to_owner, &disk);
    // The first line with a given number stands; a later one is refused.
    if (why.empty() && tables.FindDisk(disk.number)) why = "disk " + fields[0] + " is listed twice";
    if (!why.empty()) {
      refused->push_back(disk_path + " line " + std::to_string(i + 1) + ": " + why);
      continue;
    }
    tables.disks_.push_back(std::move(disk));
  }
  const std::string volume_path = folder + "/" + kVolumeTableFile;
  const TableText volume_text = ReadTable(volume_path, refused);
  for (std::size_t i = 0; i < volume_text.lines.size(); ++i) {
    const std::vector<std::string> fields = Fields(volume_text.lines[i]);
    if (IsComment(fields)) continue;
    VolumeEntry volume;
    // tables holds just the volumes accepted so far, so of two lines with the same GUID or letter
    // the earlier one stands.
    const std::string why = ParseVolume(fields, tables, tables.disks_, &volume);
    if (!why.empty()) {
      refused->push_back(volume_path + " line " + std::to_string(i + 1) + ": " + why);
      continue;
    }
    tables.volumes_.push_back(std::move(volume));
  }
  return tables;
}

const VolumeEntry* DeviceTables::FindVolume(const DeviceName& name) const {
  for (const VolumeEntry& volume : volumes_) {
    if (name.kind == DeviceName::Kind::kVolumeGuid && volume.guid == name.guid) return &volume;
    // A volume listed without a letter cannot match, because its empty optional equals no value.
    if (name.kind == DeviceName::Kind::kVolumeLetter && volume.letter == name.letter) return &volume;
  }
  return nullptr;
}

// Load refuses a repeated number, so at most one entry can match.
const DiskEntry* DeviceTables::FindDisk(std::uint32_t number) const {
  for (const DiskEntry& disk : disks_) {
    if (disk.number == number) return &disk;
  }
  return nullptr;
}

}  // namespace os
