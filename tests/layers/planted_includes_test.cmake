# Copies the console's headers and sources under WORK, then configures a project there that runs
# the console's layer check once as the copy stands and once per planted file of the table below.
# Each row: the planted file | the line it holds | "fails" or "passes".
set(cases
  "console/controller/planted.cpp|#include \"console/tree/snapin_host.h\"|fails"
  "console/controller/commands/planted.h|#include \"console/shell/waits/operation_watcher.h\"|fails"
  "console/controller/operations/removals/planted.cpp|  #  include \"console/pages/controls/planted.h\"|fails"
  "console/controller/planted.h|#include \"console/wizards/context/wizard_execution_context.h\"|fails"
  "console/controller/planted.cpp|#include \"console/dialogs/server/login_dialog.h\"|fails"
  "console/model/events/planted.cpp|#include \"console/dialogs/events/manager/events_manager.h\"|fails"
  "console/model/planted.h|#include \"console/controller/console_views.h\"|fails"
  "console/model/planted.h|#include \"console/plugins/views/device_view.h\"|fails"
  "console/backup/model/planted.cpp|#include \"console/controller/task_manager.h\"|fails"
  "console/controller/planted.cpp|#include <console/tree/snapin_host.h>|fails"
  "console/controller/commands/planted.cpp|#include \"console/wizards/conditions/wizard_condition.h\"|fails"
  "console/controller/commands/planted.cpp|#include \"console/wizards/commands/command_configuration.h\"|fails"
  "console/controller/tests/planted_test.cpp|#include \"console/tree/snapin_host.h\"|fails"
  "console/controller/operations/removals/tests/planted_test.cpp|#include \"console/dialogs/server/login_dialog.h\"|fails"
  "console/model/tests/planted_test.cpp|#include \"console/controller/console_views.h\"|fails"
  "console/backup/model/tests/planted_test.cpp|#include \"console/controller/console_front_controller.h\"|fails"
  "console/controller/commands/planted.cpp|#include \"../../tree/snapin_host.h\"|fails"
  "console/controller/tests/planted_test.cpp|#include \"console/controller/../tree/snapin_host.h\"|fails"
  "console/services/planted.cpp|#include \"console/controller/task_manager.h\"|fails"
  "console/services/options/tests/planted_test.cpp|#include \"console/plugins/loader/plugin.h\"|fails"
  "console/controller/planted.cpp|#include \"console/model/connection.h\"|passes"
  "console/controller/planted.cpp|#include \"../model/connection.h\"|passes"
  "console/controller/planted.cpp|// #include \"console/tree/snapin_host.h\"|passes"
  "console/controller/planted.cpp|#include \"console/treeview.h\"|passes"
  "console/controller/tests/planted_test.cpp|#include \"console/controller/tests/view_recorder.h\"|passes"
  "console/backup/model/tests/planted_test.cpp|#include \"server_fixtures.h\"|passes"
  "console/dialogs/server/tests/planted_test.cpp|#include \"console/controller/tests/view_recorder.h\"|passes"
  "console/model/planted.cpp|#include \"console/services/log_manager.h\"|passes"
  "console/services/planted.cpp|#include \"console/model/connection.h\"|passes"
  "console/backup/model/planted.cpp|#include \"console/model/connection.h\"|passes"
  "console/tree/planted.cpp|#include \"console/controller/snapin_item.h\"|passes")

file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/console DESTINATION ${WORK} FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
file(WRITE ${WORK}/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.25)\n"
  "project(planted NONE)\n"
  "include(${SOURCE}/cmake/ConsoleLayers.cmake)\n"
  "lumivane_check_console_layers(\${CMAKE_CURRENT_SOURCE_DIR})\n")

function(configure_copy label expected planted)
  file(REMOVE_RECURSE ${WORK}/build)
  execute_process(COMMAND ${CMAKE} -S ${WORK} -B ${WORK}/build RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "passes" AND NOT result EQUAL 0)
    message(SEND_ERROR "${label}: the check failed where it should pass:\n${output}")
  elseif(expected STREQUAL "fails")
    # The message names the planted file (it wraps long lines, so its words are looked for).
    string(REGEX REPLACE "[ \n]+" " " flat "${output}")
    if(result EQUAL 0)
      message(SEND_ERROR "${label}: the check passed a planted include")
    elseif(NOT flat MATCHES "${planted} includes")
      message(SEND_ERROR "${label}: the check failed without naming ${planted}:\n${output}")
    endif()
  endif()
endfunction()

configure_copy("the copy as it stands" passes "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 planted)
  list(GET fields 1 line)
  list(GET fields 2 expected)
  if(EXISTS ${WORK}/${planted})
    message(FATAL_ERROR "${planted} exists in the tree: the case would overwrite a real file")
  endif()
  file(WRITE ${WORK}/${planted} "${line}\n")
  configure_copy("${planted} with '${line}'" ${expected} ${planted})
  file(REMOVE ${WORK}/${planted})
endforeach()
