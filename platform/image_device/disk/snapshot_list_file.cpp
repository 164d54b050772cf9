/*
 * Turns a snapshot list into text and back, and keeps the file open between changes so that each
 * one is appended at a remembered offset. Read fills a content struct by replaying the change
 * lines over the header; Rewrite writes that struct out as one added line per snapshot. The three
 * change calls build a summed line and pass it to Append, which falls back on Rewrite when the
 * file is closed or has grown too long. Read or Rewrite must come first, as they set the path, end
 * and line count Append works from.
 */
#include "platform/image_device/disk/snapshot_list_file.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/os/crypto.h"
#include "platform/os/file_system.h"

namespace image_device {
namespace {

constexpr char kCurrentForm[] = "3";
constexpr char kFormWithoutFolder[] = "2";
// Two digits per byte, so SumOf takes the first 4 of the MD5's 16 bytes.
constexpr size_t kSumDigits = 8;

std::string Hex(const void* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = static_cast<const uint8_t*>(data)[i];
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Upper-case digits are refused too, as Hex writes lower case only.
int HexDigit(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// The bytes of a list field ("x" and their hex digits): false when the field is not that.
bool Unhex(const std::string& field, std::string* bytes) {
  // The "x" and whole pairs make an odd length: "x4142" has 5 characters and gives "AB", and a
  // lone "x" is the empty string.
  if (field.empty() || field[0] != 'x' || field.size() % 2 == 0) return false;
  bytes->clear();
  for (size_t i = 1; i < field.size(); i += 2) {
    const int high = HexDigit(field[i]);
    const int low = HexDigit(field[i + 1]);
    if (high < 0 || low < 0) return false;
    *bytes += static_cast<char>(high << 4 | low);
  }
  return true;
}

// Hex keeps spaces and line ends in a name from splitting the line, and the "x" keeps an empty
// name a field of its own, which >> would otherwise skip.
std::string X(const std::string& bytes) { return "x" + Hex(bytes.data(), bytes.size()); }

std::string SumOf(const std::string& text) {
  uint8_t md5[os::kMd5Size] = {};
  os::Digest digest(os::DigestKind::kMd5);
  if (!digest.Update(text.data(), text.size()) || !digest.Final(md5)) return std::string();
  return Hex(md5, kSumDigits / 2);
}

// The line with its sum and end.
std::string Signed(const std::string& text) { return text + " " + SumOf(text) + "\n"; }

std::string AddedLine(const ListedSnapshot& s) {
  std::ostringstream out;
  out << "+ " << s.entry.id << " " << s.entry.unique_id << " " << s.entry.timestamp << " "
      << s.chunks << " " << X(s.entry.serial_id) << " " << X(s.entry.name) << " "
      << X(s.entry.description);
  return Signed(out.str());
}

std::string Header(const SnapshotListContent& content) {
  std::ostringstream out;
  out << content.next_id << " " << content.listed_for.inode << " " << content.listed_for.birth_ns
      << " " << kCurrentForm << " " << content.folder.value_or(ImageFileId{}).inode << " "
      << content.folder.value_or(ImageFileId{}).birth_ns << "\n";
  return out.str();
}

// One change line of the current form, without its end, applied to `content`; false when it is
// no such line or names a snapshot it cannot (a deleted one, one added twice).
bool ApplyLine(const std::string& line, SnapshotListContent* content) {
  // The sum holds no space, so the last space divides it from the text it covers, just as Signed
  // joined them.
  const size_t last_space = line.rfind(' ');
  if (last_space == std::string::npos || line.substr(last_space + 1) != SumOf(line.substr(0, last_space))) {
    return false;
  }
  std::istringstream fields(line.substr(0, last_space));
  std::string kind;
  uint32_t id = 0;
  if (!(fields >> kind >> id) || id == 0) return false;
  auto& list = content->snapshots;
  auto listed = std::find_if(list.begin(), list.end(),
                             [id](const ListedSnapshot& s) { return s.entry.id == id; });
  if (kind == "+") {
    ListedSnapshot added;
    added.entry.id = id;
    std::string serial, name, description;
    if (!(fields >> added.entry.unique_id >> added.entry.timestamp >> added.chunks >> serial >>
          name >> description) ||
        !Unhex(serial, &added.entry.serial_id) || !Unhex(name, &added.entry.name) ||
        !Unhex(description, &added.entry.description) || listed != list.end()) {
      return false;
    }
    // The header's next id dates from the last rewrite, so added lines must raise it. With 5 in
    // the header, "+ 5" makes it 6, and a later "- 5" leaves it at 6, so the id is not given out
    // again.
    content->next_id = std::max(content->next_id, id + 1);
    list.push_back(std::move(added));
  } else if (kind == "u") {
    if (listed == list.end() || !(fields >> listed->entry.unique_id)) return false;
  } else if (kind == "-") {
    if (listed == list.end()) return false;
    list.erase(listed);
  } else {
    return false;
  }
  // Fields left over make the line wrong, even though the change has by now been made in
  // `content`; the caller must discard it on false.
  return (fields >> std::ws).eof();
}

// The snapshot lines of a first-form list.
bool ReadFirstForm(std::istringstream& in, SnapshotListContent* content) {
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ListedSnapshot snapshot;
    std::string serial, name, description, allocated, bits;
    if (!(fields >> snapshot.entry.id >> snapshot.entry.unique_id >> snapshot.entry.timestamp >>
          serial >> name >> description >> allocated) ||
        !(fields >> std::ws).eof() || !Unhex(serial, &snapshot.entry.serial_id) ||
        !Unhex(name, &snapshot.entry.name) || !Unhex(description, &snapshot.entry.description) ||
        !Unhex(allocated, &bits)) {
      return false;
    }
    // One byte per chunk, so the length gives the chunk count: "x010001" is 3 chunks, of which the
    // first and third are allocated.
    snapshot.first_form_map.assign(bits.begin(), bits.end());
    snapshot.chunks = snapshot.first_form_map.size();
    content->snapshots.push_back(std::move(snapshot));
  }
  return true;
}

}  // namespace

os::ErrorCode SnapshotListFile::Read(const std::string& path, bool* exists,
                                     SnapshotListContent* content) {
  *content = SnapshotListContent{};
  file_.Close();
  path_ = path;
  end_ = 0;
  lines_ = 0;
  // (A folder that could not be made, for a name too long, holds no list either.)
  std::error_code ignored;
  *exists = std::filesystem::exists(path, ignored);
  // The file stays closed but the path is kept, so the first Append creates the list through
  // Rewrite.
  if (!*exists) return os::kErrorSuccess;
  os::ErrorCode error = file_.Open(path, os::kAccessReadWrite, os::kShareRead,
                                   os::FileDisposition::kOpenExisting);
  uint64_t size = 0;
  if (error == os::kErrorSuccess) error = file_.Size(&size);
  std::string text(size, '\0');
  size_t done = 0;
  if (error == os::kErrorSuccess) error = file_.ReadAt(0, text.data(), text.size(), &done);
  if (error != os::kErrorSuccess) return error;
  text.resize(done);

  const size_t header_end = text.find('\n');
  // An empty file ends here too. The header is written only by an atomic replacement, so a cut one
  // is not taken for an interrupted append.
  if (header_end == std::string::npos) return os::kErrorFileCorrupt;
  std::istringstream header(text.substr(0, header_end));
  if (!(header >> content->next_id >> content->listed_for.inode) || content->next_id == 0) {
    return os::kErrorFileCorrupt;
  }
  // The number of header fields tells the form: two numbers have no birth time, three have one but
  // no form, and both are first-form lists; a fourth field names the form.
  content->born = static_cast<bool>(header >> content->listed_for.birth_ns);
  std::string form;
  if (!content->born || !(header >> form)) {
    content->first_form = true;
    std::istringstream in(text.substr(header_end + 1));
    // The end and line count are still 0 here, so an append would overwrite the header. The caller
    // must call Rewrite first, as SnapshotStore::Open does when it sees first_form.
    return ReadFirstForm(in, content) ? os::kErrorSuccess : os::kErrorFileCorrupt;
  }
  if (form == kCurrentForm) {
    ImageFileId folder;
    if (!(header >> folder.inode >> folder.birth_ns)) return os::kErrorFileCorrupt;
    content->folder = folder;
  } else if (form != kFormWithoutFolder) {
    return os::kErrorFileCorrupt;
  }
  if (!(header >> std::ws).eof()) return os::kErrorFileCorrupt;
  size_t at = header_end + 1;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const bool whole = end != std::string::npos;
    // Applied to a copy, since ApplyLine may have changed the list before it finds the line wrong.
    SnapshotListContent changed = *content;
    if (whole && ApplyLine(text.substr(at, end - at), &changed)) {
      *content = std::move(changed);
      ++lines_;
      at = end + 1;
      continue;
    }
    // Only a last line without its end is one a crash cut; a whole line that is wrong is damage.
    if (whole) return os::kErrorFileCorrupt;
    break;
  }
  end_ = at;
  // Without the cut, the next line would be written over the torn one, and a longer remainder
  // could stay behind it.
  if (at < text.size() && (error = file_.SetEnd(at)) != os::kErrorSuccess) return error;
  return os::kErrorSuccess;
}

// Changed unique ids are folded into the added lines and deleted snapshots vanish. A first-form
// map is not written, only its chunk count, so the caller must have made the map files before
// this.
os::ErrorCode SnapshotListFile::Rewrite(const std::string& path, const SnapshotListContent& content) {
  std::string text = Header(content);
  for (const ListedSnapshot& s : content.snapshots) text += AddedLine(s);
  // The file open until now is the one replaced: it is let go first, as no one may replace a
  // file that is held without sharing.
  file_.Close();
  // On failure the file stays closed, which sends the next Append back here.
  if (const os::ErrorCode error = os::ReplaceFileContent(path, text); error != os::kErrorSuccess) {
    return error;
  }
  path_ = path;
  end_ = text.size();
  lines_ = content.snapshots.size();
  return file_.Open(path, os::kAccessReadWrite, os::kShareRead, os::FileDisposition::kOpenExisting);
}

// `now` must already include the change, because a rewrite writes `now` and ignores `line`.
os::ErrorCode SnapshotListFile::Append(const std::string& line, const SnapshotListContent& now) {
  // With 3 live snapshots the limit is 2 * 3 + 16 = 22 lines: the change that would be the 23rd
  // rewrites the list to 3. The 16 keeps a short list from being rewritten at nearly every change.
  if (lines_ + 1 > 2 * now.snapshots.size() + 16) return Rewrite(path_, now);
  if (!file_.IsOpen()) return Rewrite(path_, now);
  os::ErrorCode error = file_.WriteAt(end_, line.data(), line.size());
  if (error == os::kErrorSuccess) error = file_.Flush();
  if (error != os::kErrorSuccess) {
    // What a failed append left is cut off, so that the next one follows whole lines.
    file_.SetEnd(end_);
    return error;
  }
  // Moved only after the flush, so that a failed line is neither counted nor followed by the next.
  end_ += line.size();
  ++lines_;
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotListFile::Added(const ListedSnapshot& added, const SnapshotListContent& now) {
  return Append(AddedLine(added), now);
}

os::ErrorCode SnapshotListFile::UniqueIdChanged(uint32_t id, uint64_t unique_id,
                                                const SnapshotListContent& now) {
  return Append(Signed("u " + std::to_string(id) + " " + std::to_string(unique_id)), now);
}

// The store has taken the snapshot out of `now` by this call and puts it back if this fails.
os::ErrorCode SnapshotListFile::Deleted(uint32_t id, const SnapshotListContent& now) {
  return Append(Signed("- " + std::to_string(id)), now);
}

}  // namespace image_device
