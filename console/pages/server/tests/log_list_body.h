// The body of a log list reply ("getloglist", "vsa -cmd:loglist") of the log pages' tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A `response` with one `log` per (index, file name), each with a size and a file time so that
// the console takes it.
inline std::string LogListBody(const std::vector<std::pair<int, std::string>>& logs) {
  std::string body = "<response>";
  for (const auto& [index, name] : logs) {
    body.append("<log><index>")
        .append(std::to_string(index))
        .append("</index><LogFilename>")
        .append(name)
        .append("</LogFilename><LogSize>10</LogSize><LogFiletime>5</LogFiletime></log>");
  }
  return body.append("</response>");
}
