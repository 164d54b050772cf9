#include "console/pages/storage/log_text_search.h"

#include <algorithm>
#include <cctype>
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

int64_t LineFeedsBefore(const std::string& block, int position) {
  return std::count(block.begin(), block.begin() + (position - 1), '\n');
}

void StoreHit(LogSearchState& state, const std::string& text, int64_t block_start, const std::string& block, int hit) {
  state.foundText = text;
  state.foundOffset = block_start + hit - 1 + LineFeedsBefore(block, hit);
}

void SearchDownward(LogSearchState& state, TextFileReader& file, const std::string& text, bool match_case,
                    bool whole_word) {
  std::string block(kLogSearchBlockSize, '\0');
  while (!file.IsEof()) {
    const int64_t block_start = file.Tell();
    block.resize(kLogSearchBlockSize);
    block.resize(file.Read(block.data(), block.size()));
    if (block.empty()) return;
    const auto last_feed = block.rfind('\n');
    if (!file.IsEof() && last_feed != std::string::npos && last_feed > 0) {
      // The partial last line is read again at the start of the next block.
      block.resize(last_feed);
      file.Seek(block_start + static_cast<int64_t>(last_feed) + 1 + LineFeedsBefore(block, block.size() + 1) + 1);
    }
    const int hit = SearchInLine(block, text, match_case, whole_word, true);
    if (hit > 0) return StoreHit(state, text, block_start, block, hit);
  }
}

void SearchUpward(LogSearchState& state, TextFileReader& file, const std::string& text, int64_t start,
                  bool match_case, bool whole_word) {
  int64_t block_end = start < 0 ? file.Size() : start;
  std::string block;
  while (true) {
    int64_t block_start = 0;
    if (block_end - kLogSearchBlockSize > 0) {
      file.Seek(block_end - kLogSearchBlockSize);
      while (file.Tell() < block_end) {
        const int c = file.GetChar();
        if (c < 0 || c == '\n') break;
      }
      block_start = file.Tell();
    }
    file.Seek(block_start);
    block.clear();
    while (file.Tell() < block_end) {
      const int c = file.GetChar();
      if (c < 0) break;
      block.push_back(static_cast<char>(c));
    }
    const int hit = SearchInLine(block, text, match_case, whole_word, false);
    if (hit > 0) return StoreHit(state, text, block_start, block, hit);
    if (block_start == 0) return;
    block_end = block_start;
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
  if (downward) {
    file.Seek(std::max<int64_t>(start, 0));
    SearchDownward(state, file, text, match_case, whole_word);
  } else {
    SearchUpward(state, file, text, start, match_case, whole_word);
  }
}
