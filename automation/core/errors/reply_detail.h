// The detail of a refused reply as every automation method reports it.
#pragma once

#include <string>

class CLVResponse;

namespace lumivanex {

// "%d %s. %s": the reply's status code, description and extended description.
std::string ReplyDetail(const CLVResponse& reply);

// The detail of a refused list: "<status>. <body>" when the reply carries text after its header
// lines (without the line breaks that end it), else ReplyDetail.
std::string ListRefusalDetail(const CLVResponse& reply);

}  // namespace lumivanex
