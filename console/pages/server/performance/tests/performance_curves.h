// The curves of a performance picture as the tests read them back from its markup.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace performance_testing {

// The points (x, y) of each curve of a picture, in the order drawn.
inline std::vector<std::vector<std::pair<int, int>>> Curves(const std::string& markup) {
  std::vector<std::vector<std::pair<int, int>>> curves;
  const std::string open = "<Polyline.Points>";
  for (std::size_t at = markup.find(open); at != std::string::npos; at = markup.find(open, at + 1)) {
    const std::size_t begin = at + open.size();
    std::istringstream points(markup.substr(begin, markup.find('<', begin) - begin));
    std::vector<std::pair<int, int>> curve;
    int x = 0;
    int y = 0;
    char comma = 0;
    while (points >> x >> y >> comma) curve.emplace_back(x, y);
    curves.push_back(curve);
  }
  return curves;
}

}  // namespace performance_testing
