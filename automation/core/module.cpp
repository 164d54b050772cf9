// The four exports of LumivaneX: DllCanUnloadNow, DllGetClassObject, DllRegisterServer and
// DllUnregisterServer over the module's table of classes.
#include "automation/core/class_table.h"

LUMIVANE_COM_SERVER(lumivanex::DescribeModule)
