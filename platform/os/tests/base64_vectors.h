#pragma once

#include <string_view>

// One table of Base64 texts that every caller of the codec runs through its own entry point,
// with what each caller accepts. Where they differ, the wire or the file each one reads decides:
// CHAP values (iSCSI keys) and HTTP Basic credentials are single tokens, with or without
// padding and never with white space; a mirror partner credential is the leading run of Base64
// characters, "=" and white space, white space skipped, ended by its first "=" and padded when
// its last group is short; the "0b" check of the control protocol wants whole padded groups.
namespace os::testing {

struct Base64Vector {
  const char* what;
  std::string_view text;   // the Base64 part, after any "0b"
  std::string_view bytes;  // what every caller that accepts the text decodes
  bool chap;               // iSCSI CHAP value "0b" + text
  bool httpBasic;          // "Basic " + text (the bytes hold the "user:password" colon)
  bool partner;            // mirror partner credential "0b" + text
  bool form0b;             // IsBase64Value0b("0b" + text), then Base64Decode0b
};

inline constexpr Base64Vector kBase64Vectors[] = {
    // what                       text              bytes     chap   http   partner 0b
    {"empty",                     "",               "",       false, false, true,  false},
    {"whole group",               "YTpi",           "a:b",    true,  true,  true,  true},
    {"two padding characters",    "YTpiYw==",       "a:bc",   true,  true,  true,  true},
    {"one padding character",     "YTpiY2Q=",       "a:bcd",  true,  true,  true,  true},
    {"short group unpadded",      "YTpiYw",         "a:bc",   true,  true,  false, false},
    {"padding one short",         "YTpiYw=",        "a:bc",   false, false, true,  false},
    {"padding after whole group", "YTpi====",       "a:b",    false, false, true,  false},
    {"white space inside",        "YT pi\r\nYw==",  "a:bc",   false, false, true,  false},
    {"letters after padding",     "YQ==YTpi",       "a",      false, false, true,  false},
    {"garbage after the value",   "YTpi!",          "a:b",    false, false, true,  false},
    {"single character left",     "YTpiY",          "",       false, false, false, false},
    {"character outside",         "YT*i",           "",       false, false, false, false},
    {"URL-safe alphabet",         "YT-_",           "",       false, false, false, false},
    {"padding alone",             "====",           "",       false, false, true,  false},
};

}  // namespace os::testing
