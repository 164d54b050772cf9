#include "console/pages/storage/log_text_search.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

#include "console/services/text_file_reader.h"
#include "console/shell/log_search_state.h"

namespace {

bool IsWordDelimiter(char c) {
  static constexpr std::string_view kDelimiters = " \t\n()<>{}:;,.=%\"'!@#$^&*-\\|[]/?";
  return kDelimiters.find(c) != std::string_view::npos;
}

bool SameBytes(std::string_view a, std::string_view b, bool match_case) {
  if (match_case) return a == b;
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// A block of the file as read in text mode, with the file offset of each of its lines, so that
// a hit's offset is exact whether the lines end with CR LF or a bare line feed.
struct Block {
  std::string text;
  std::vector<std::pair<std::size_t, int64_t>> lineStarts;  // (index in text, file offset)

  void Start(int64_t offset) {
    text.clear();
    lineStarts.assign(1, {0, offset});
  }
  // Reads one character; false at the end of the file.
  bool Read(TextFileReader& file) {
    const int c = file.GetChar();
    if (c < 0) return false;
    text.push_back(static_cast<char>(c));
    if (c == '\n') lineStarts.emplace_back(text.size(), file.Tell());
    return true;
  }
  int64_t OffsetOf(std::size_t index) const {
    auto line = std::upper_bound(lineStarts.begin(), lineStarts.end(), std::make_pair(index, INT64_MAX));
    --line;
    return line->second + static_cast<int64_t>(index - line->first);
  }
};

void StoreHit(LogSearchState& state, const std::string& text, const Block& block, int hit) {
  state.foundText = text;
  state.foundOffset = block.OffsetOf(static_cast<std::size_t>(hit - 1));
}

// A line longer than a block is cut anywhere; the block after such a cut repeats the last
// characters that could begin a hit running past it (one fewer than the text's length), so no hit
// is lost between the two. A text longer than half a block widens the blocks to keep them moving.
std::size_t BlockSizeFor(const std::string& text) {
  return std::max(static_cast<std::size_t>(kLogSearchBlockSize), 2 * text.size());
}

void SearchDownward(LogSearchState& state, TextFileReader& file, const std::string& text, bool match_case,
                    bool whole_word) {
  const std::size_t block_size = BlockSizeFor(text);
  Block block;
  while (!file.IsEof()) {
    block.Start(file.Tell());
    while (block.text.size() < block_size && block.Read(file)) {
    }
    if (block.text.empty()) return;
    if (!file.IsEof() && block.lineStarts.size() >= 2) {
      // The block ends before its last line feed; the partial line after it is read again at
      // the start of the next block.
      const auto [index, offset] = block.lineStarts.back();
      block.lineStarts.pop_back();
      block.text.resize(index - 1);
      file.Seek(offset);
    } else if (!file.IsEof()) {
      file.Seek(block.OffsetOf(block.text.size() - (text.size() - 1)));
    }
    const int hit = SearchInLine(block.text, text, match_case, whole_word, true);
    if (hit > 0) return StoreHit(state, text, block, hit);
  }
}

void SearchUpward(LogSearchState& state, TextFileReader& file, const std::string& text, int64_t start,
                  bool match_case, bool whole_word) {
  const auto block_size = static_cast<int64_t>(BlockSizeFor(text));
  int64_t block_end = start < 0 ? file.Size() : start;
  Block block;
  while (true) {
    int64_t block_start = 0;
    bool cut_in_line = false;
    if (block_end - block_size > 0) {
      file.Seek(block_end - block_size);
      int c = 0;
      while (file.Tell() < block_end && (c = file.GetChar()) >= 0 && c != '\n') {
      }
      block_start = file.Tell();
      // No line starts inside the block: it is cut in a line longer than a block.
      if (c != '\n' || block_start >= block_end) {
        block_start = block_end - block_size;
        cut_in_line = true;
      }
    }
    file.Seek(block_start);
    block.Start(block_start);
    while (file.Tell() < block_end && block.Read(file)) {
    }
    const int hit = SearchInLine(block.text, text, match_case, whole_word, false);
    if (hit > 0) return StoreHit(state, text, block, hit);
    if (block_start == 0) return;
    block_end = cut_in_line ? block.OffsetOf(text.size() - 1) : block_start;
  }
}

}  // namespace

int SearchInLine(std::string_view line, std::string_view text, bool match_case, bool whole_word, bool downward) {
  if (text.empty() || text.size() > line.size()) return -1;
  const int last = static_cast<int>(line.size() - text.size()) + 1;
  for (int i = 0; i < last; ++i) {
    const int position = downward ? 1 + i : last - i;
    const auto at = static_cast<std::size_t>(position - 1);
    if (!SameBytes(line.substr(at, text.size()), text, match_case)) continue;
    if (whole_word) {
      const std::size_t after = at + text.size();
      if (after < line.size() && !IsWordDelimiter(line[after])) continue;
      if (at > 0 && !IsWordDelimiter(line[at - 1])) continue;
    }
    return position;
  }
  return -1;
}

void StreamSearch(LogSearchState& state, const std::string& text, int64_t start, bool match_case, bool whole_word,
                  bool downward) {
  if (state.file == nullptr) return;
  TextFileReader& file = *state.file;
  state.foundOffset = -1;
  state.foundText.clear();
  if (text.empty()) return;
  if (downward) {
    file.Seek(std::max<int64_t>(start, 0));
    SearchDownward(state, file, text, match_case, whole_word);
  } else {
    SearchUpward(state, file, text, start, match_case, whole_word);
  }
}
