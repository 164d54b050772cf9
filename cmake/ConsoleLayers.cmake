# lumivane_check_console_layers(<root>)
#   The console's folders stand in layers (docs/design.md, the console's layers): the console
#   services and the model folders at the bottom, the controller over them, the views over the
#   controller. This fails the configure step when a folder of the tree under `root` includes one
#   that stands above it.
include(${CMAKE_CURRENT_LIST_DIR}/IncludeLayerCheck.cmake)

function(lumivane_check_console_layers root)
  set(model_folders console/model console/backup/model)
  # The services and the model stand on one floor: each may include the other.
  lumivane_forbid_includes(ROOT ${root} FOLDER console/services FORBID console
    ALLOW ${model_folders} console/services)
  lumivane_forbid_includes(ROOT ${root} FOLDER console/model FORBID console
    ALLOW ${model_folders} console/services)
  # The backup model reads its records through the backup server's wire client.
  lumivane_forbid_includes(ROOT ${root} FOLDER console/backup/model FORBID console
    ALLOW ${model_folders} console/services console/backup/client)
  lumivane_forbid_includes(ROOT ${root} FOLDER console/controller
    FORBID console/shell console/tree console/pages console/dialogs console/wizards)
endfunction()
