#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct LogSearchState;

// The block the file scan reads at a time: blocks end at line starts. A line longer than a block
// is cut anywhere, and the next block repeats the cut's last characters, so a hit across the cut
// is found all the same; a text longer than half a block makes the blocks twice its length.
inline constexpr int64_t kLogSearchBlockSize = 8191;

// The 1-based byte position of the first (downward) or last (upward) occurrence of `text` in
// `line`, or -1. Without `match_case` bytes compare ignoring ASCII case; with `whole_word` an
// occurrence counts only between delimiters (space, tab, line feed and ( ) < > { } : ; , . = %
// " ' ! @ # $ ^ & * - \ | [ ] / ?) or the ends of the line.
int SearchInLine(std::string_view line, std::string_view text, bool match_case, bool whole_word, bool downward);

// Scans the file of `state` from `start` (a file offset; upward, -1 stands for the end) in
// blocks of kLogSearchBlockSize and stores the first hit in the chosen direction: its file
// offset and the text. Leaves the result cleared when nothing is found; does nothing without a
// file or text. Offsets are those of the file's bytes, whatever its line ends.
void StreamSearch(LogSearchState& state, const std::string& text, int64_t start, bool match_case, bool whole_word,
                  bool downward);
