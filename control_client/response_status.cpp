/*
 * Turns the numeric status codes of a response into language-file keys and English sentences. Two
 * constant tables, one for each set of codes, feed one shared lookup. The functions that take a
 * code return the key, while the getters read the code held in the response and return the English
 * text, or the response's own description when the table has no row. The tables are compile-time
 * constants, so no set-up has to come first.
 */
#include "control_client/response.h"

// The messages of the status codes and of the appliance's extended codes, with the English texts
// of the console's language file.

namespace {

// The pointers refer to string literals, which live as long as the program, so a view of a key
// stays valid for any caller that keeps it.
struct StatusText {
  int32_t code;
  const char* key;
  const char* english;
};

// These codes and the appliance's are separate number sets: a failed volume creation is 208 here
// and 1 there, so a code has to be looked up in the table of its own kind. The numbers have gaps;
// 102, for one, has no row.
constexpr StatusText kStatusTexts[] = {
    {101, "IDS_COMMON_STATUS_MESSAGE_COMMAND_NOT_SUPPORTED",
     "Command is unsupported by current Product Version"},
    {103, "IDS_COMMON_STATUS_MESSAGE_COMMAND_ERROR_SYNTAX", "Syntax Error in Command"},
    {106, "IDS_COMMON_STATUS_MESSAGE_COMMAND_ERROR_PARAMETER", "Invalid Command Parameter"},
    {200, "IDS_COMMON_STATUS_MESSAGE_OK", "Completed"},
    {201, "IDS_COMMON_STATUS_MESSAGE_UNKNOWN_ERROR", "Unknown Error"},
    {202, "IDS_COMMON_STATUS_MESSAGE_IFCONF_CONF_PARSE_ERROR",
     "Error parsing Interface Configuration Files"},
    {203, "IDS_COMMON_STATUS_MESSAGE_COMMAND_OPTION_VALUE_EXPECTED",
     "Command Option Value expected"},
    {204, "IDS_COMMON_STATUS_MESSAGE_COMMAND_IS_BROKEN", "Received Command is broken"},
    {205, "IDS_COMMON_STATUS_MESSAGE_UNKNOWN_COMMAND_RECEIVED", "Unknown Command received"},
    {206, "IDS_COMMON_STATUS_MESSAGE_LINUX_SYSTEM_COMMAND_ERROR", "Linux System Command Error"},
    {207, "IDS_COMMON_STATUS_MESSAGE_WRITE_ERROR", "Write error"},
    {208, "IDS_COMMON_STATUS_MESSAGE_FAIL_CREATING_NEW_VOLUME", "New Volume Creation failed"},
    {209, "IDS_COMMON_STATUS_MESSAGE_FAIL_TO_LOGIN", "User Login Failure"},
    {210, "IDS_COMMON_STATUS_MESSAGE_FAIL_FORMATING_VOLUME", "Volume Format failed"},
    {211, "IDS_COMMON_STATUS_MESSAGE_FAIL_MOUNTING_VOLUME", "Volume Mount failed"},
    {212, "IDS_COMMON_STATUS_MESSAGE_FAIL_UNMOUNTING_VOLUME", "Volume Unmount failed"},
    {213, "IDS_COMMON_STATUS_MESSAGE_FAIL_TO_GET_INFO_ABOUT_VOLUME",
     "Disk Volume Information Retrieval failed"},
    {214, "IDS_COMMON_STATUS_MESSAGE_FAIL_SCANING_STORAGE",
     "Disk Storage Scan for new Devices failed"},
    {215, "IDS_COMMON_STATUS_MESSAGE_FAIL_TO_GET_INFO_ABOUT_IFACES",
     "Network Interface Configuration Information Retrieval failed"},
    {216, "IDS_COMMON_STATUS_MESSAGE_FAIL_TO_SETUP_IFACE", "Network Interface Reconfiguration failed"},
    {217, "IDS_COMMON_STATUS_MESSAGE_FAIL_CONTROLLING_LV_SERVICE", "Lumivane Service Control failed"},
    {218, "IDS_COMMON_STATUS_MESSAGE_FAIL_CONTROLLING_NETWORK_SERVICE",
     "Network Service Control failed"},
};

// Zero is a real row here and means success, so an extended code of 0 yields "Success" and not the
// extended description.
constexpr StatusText kApplianceTexts[] = {
    {0, "IDS_VSA_STATUS_MESSAGE_OK", "Success"},
    {1, "IDS_VSA_STATUS_MESSAGE_FAIL_CREATING_NEW_VOLUME", "New Volume Creation failed"},
    {2, "IDS_VSA_STATUS_MESSAGE_FAIL_FORMATING_NEW_VOLUME", "New volume Format failed"},
    {3, "IDS_VSA_STATUS_MESSAGE_FAIL_STARTING_LV_SERVICE", "Error starting Lumivane Service"},
    {4, "IDS_VSA_STATUS_MESSAGE_LV_SERVICE_ALLREADY_STARTED", "LumivaneService already started"},
    {5, "IDS_VSA_STATUS_MESSAGE_ERROR_WRITING_IFACE_CONFIG_FILE",
     "Error writing Interface Configuration File"},
    {6, "IDS_VSA_STATUS_MESSAGE_ERROR_CHANGING_OWNER_TO_FILE", "Error changing File Owner"},
    {7, "IDS_VSA_STATUS_MESSAGE_ERROR_WRITING_TO_FILE_OR_STREAM", "Writing to File or Stream"},
    {8, "IDS_VSA_STATUS_MESSAGE_ERROR_READING_TO_FILE_OR_STREAM", "Reading from File or Stream"},
    {9, "IDS_VSA_STATUS_MESSAGE_SPECIFIED_VOLUME_DOES_NOT_EXISTS", "Specified Volume does not exist"},
    {10, "IDS_VSA_STATUS_MESSAGE_LINUX_SYSTEM_ERROR", "Linux System Error"},
    {11, "IDS_VSA_STATUS_MESSAGE_LINUX_SYSTEM_COMMAND_ERROR", "Linux System Command Error"},
    {12, "IDS_VSA_STATUS_MESSAGE_ERROR_OPENING_IFACES_CONFIG_DIR",
     "Error opening Network Interfaces Configuration Folder"},
};

// Taking the array by reference keeps its length in the type, so one template serves both tables
// without a separate count. The first match wins, and a code without a row gives null, which the
// callers test before they read a field.
template <size_t N>
const StatusText* Find(const StatusText (&table)[N], int32_t code) {
  for (const StatusText& entry : table) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

}  // namespace

// An unlisted code such as 102 gives an empty view, not an error.
std::string_view CLVResponse::StatusMessageKey(int32_t code) {
  const StatusText* text = Find(kStatusTexts, code);
  return text != nullptr ? text->key : "";
}

std::string_view CLVResponse::VsaStatusMessageKey(int32_t extCode) {
  const StatusText* text = Find(kApplianceTexts, extCode);
  return text != nullptr ? text->key : "";
}

// The table wins over the received text: code 200 reads "Completed" whatever description_ holds,
// and description_ shows only for a code without a row.
std::string CLVResponse::GetStatusMessage() const {
  const StatusText* text = Find(kStatusTexts, code_);
  return text != nullptr ? text->english : description_;
}

// Extended code 12 gives the table's sentence; 13 has no row and gives extDescription_.
std::string CLVResponse::GetVsaStatusMessage() const {
  const StatusText* text = Find(kApplianceTexts, extCode_);
  return text != nullptr ? text->english : extDescription_;
}
