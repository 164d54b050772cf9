/*
 * Writes and reads a text header made of a marker line followed by name=value lines.
 * CreatePlainHeader gathers the request into a PlainHeader, checks it, and creates the file
 * through Fields, which fixes the names and their order. ReadPlainHeader reverses this: it checks
 * length and marker, then fills a PlainHeader line by line. The names in Fields and those compared
 * in ReadPlainHeader must stay the same, or a value written by one is dropped by the other.
 */
#include "platform/image_device/plain_header.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace image_device {
namespace {

// The reader compares this text exactly, so changing it makes headers already on disk unreadable.
constexpr char kMarker[] = "lumivane image header 1";
// A header is a few short lines; anything longer is not one.
constexpr size_t kMaxHeaderBytes = 16 * 1024;

// A missing pair and an empty one both come back as "", so the checks below treat them alike.
std::string Value(const ssc::NameValuePair* pairs, uint32_t count, const char* name) {
  const char* value = ssc::FindValue(pairs, count, name);
  return value != nullptr ? value : "";
}

// Digits only: "", "-1" and "1.5" are refused. The cast is needed because isdigit is undefined for
// negative char values.
bool IsCount(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A value that would end its line or start another one cannot be kept in the header.
bool OneLine(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

std::vector<std::pair<std::string, std::string>> Fields(const PlainHeader& header) {
  return {{"file", header.file},
          {"size", header.size},
          {"asyncmode", header.async ? "yes" : "no"},
          {"CacheMode", header.cache_mode},
          {"CacheSizeMB", header.cache_size_mb},
          {"PhysicalSectorSize", header.physical_sector_size},
          {"LogicalSectorSize", header.logical_sector_size}};
}

}  // namespace

std::string CreatePlainHeader(const ssc::NameValuePair* pairs, uint32_t count) {
  const std::string path = Value(pairs, count, "DeviceHeaderPath");
  // The request says "psectorSize" and "sectorSize" where the file says "PhysicalSectorSize" and
  // "LogicalSectorSize"; the struct joins the two sets of names.
  PlainHeader header{.file = Value(pairs, count, "file"),
                     .size = Value(pairs, count, "size"),
                     .async = ssc::EqualsNoCase(Value(pairs, count, "asyncmode"), "yes"),
                     .cache_mode = Value(pairs, count, "CacheMode"),
                     .cache_size_mb = Value(pairs, count, "CacheSizeMB"),
                     .physical_sector_size = Value(pairs, count, "psectorSize"),
                     .logical_sector_size = Value(pairs, count, "sectorSize")};
  if (path.empty() || header.file.empty()) return "the header needs its path and its image file";
  if (!IsCount(header.size)) return "the image size '" + header.size + "' is no count of MiB";
  // Sector sizes are optional: an empty one passes and is written as an empty value.
  for (const std::string* sector : {&header.physical_sector_size, &header.logical_sector_size}) {
    if (!sector->empty() && !IsCount(*sector)) return "the sector size '" + *sector + "' is no byte count";
  }
  if (!os::ToHostPath(header.file)) return "the image file '" + header.file + "' lies in no volume";
  // Without this check a value such as "a\nsize=5" would add a line of its own, which the reader
  // would take as the size.
  for (const auto& [name, value] : Fields(header)) {
    if (!OneLine(value)) return "the header's " + name + " cannot hold a line break";
  }
  const os::HostPath host = os::ToHostPath(path);
  if (!host) return host.reason;
  if (!os::FolderStaysInVolume(host.path)) return "the header's folder leads out of its volume";
  std::string text = std::string(kMarker) + "\n";
  for (const auto& [name, value] : Fields(header)) text += name + "=" + value + "\n";
  os::File file;
  // kCreateNew makes the check for an existing header and its creation one step, so a header made
  // meanwhile is not overwritten.
  os::ErrorCode error = file.Open(host.path, os::kAccessReadWrite, os::kShareNone, os::FileDisposition::kCreateNew);
  if (error == os::kErrorFileExists) return "the header '" + path + "' exists already";
  if (error == os::kErrorSuccess) error = file.Write(text.data(), text.size());
  if (error == os::kErrorSuccess) error = file.Flush();
  if (error != os::kErrorSuccess) {
    // The file is open only if this call created it, so a failed Open removes nothing, while a
    // failed write or flush leaves no partial header behind.
    if (file.IsOpen()) {
      file.Close();
      os::RemoveFile(host.path);
    }
    return "cannot write the header '" + path + "': " + os::ErrorText(error);
  }
  return {};
}

std::optional<PlainHeader> ReadPlainHeader(const std::string& windows_path, std::string* error) {
  const os::HostPath host = os::ToHostPath(windows_path);
  if (!host) {
    *error = host.reason;
    return std::nullopt;
  }
  os::File file;
  // One byte more than the limit, so that an overlong file shows itself: done reaches 16385 and
  // the check below refuses it without reading the rest.
  std::string text(kMaxHeaderBytes + 1, '\0');
  size_t done = 0;
  os::ErrorCode failed = file.Open(host.path, os::kAccessRead, os::kShareRead, os::FileDisposition::kOpenExisting);
  if (failed == os::kErrorSuccess) failed = file.ReadAt(0, text.data(), text.size(), &done);
  if (failed != os::kErrorSuccess) {
    *error = "cannot read the header '" + windows_path + "': " + os::ErrorText(failed);
    return std::nullopt;
  }
  text.resize(done);
  const std::string marker = std::string(kMarker) + "\n";
  // The marker must stand at the very start and end in a bare "\n"; a file saved with "\r\n" line
  // ends is refused.
  if (done > kMaxHeaderBytes || text.rfind(marker, 0) != 0) {
    *error = "'" + windows_path + "' is no plain image header";
    return std::nullopt;
  }
  PlainHeader header;
  for (size_t at = marker.size(); at < text.size();) {
    // A last line without a line break ends at the end of the text; at then passes text.size() and
    // the loop stops.
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // Splits at the first '=', so "file=D:\a=b.img" gives the name "file" and the value
    // "D:\a=b.img". Lines without '=' and unknown names are skipped, and a repeated name keeps its
    // last value.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    if (name == "file") header.file = std::move(value);
    else if (name == "size") header.size = std::move(value);
    else if (name == "asyncmode") header.async = value == "yes";
    else if (name == "CacheMode") header.cache_mode = std::move(value);
    else if (name == "CacheSizeMB") header.cache_size_mb = std::move(value);
    else if (name == "PhysicalSectorSize") header.physical_sector_size = std::move(value);
    else if (name == "LogicalSectorSize") header.logical_sector_size = std::move(value);
  }
  if (header.file.empty()) {
    *error = "the header '" + windows_path + "' names no image file";
    return std::nullopt;
  }
  return header;
}

}  // namespace image_device
