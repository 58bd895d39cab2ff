# Checks a module's import and export tables with objdump -p: it imports system
# DLLs only (nothing of mingw's runtime beside it) and exports exactly the given
# names, undecorated.
#   cmake -DOBJDUMP=... -DMODULE=... -DEXPORTS=name,name,... -P check_module_tables.cmake
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump -p ${MODULE} failed: ${status}")
endif()

set(system_dlls advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll
    shlwapi.dll user32.dll version.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(failures "")
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll_lower)
  list(FIND system_dlls "${dll_lower}" found)
  if(found EQUAL -1 AND NOT dll_lower MATCHES "^api-ms-win-")
    string(APPEND failures "  imports ${dll}, which is no system DLL\n")
  endif()
endforeach()
if(NOT import_lines)
  string(APPEND failures "  no import table found\n")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n((\t\\[ *[0-9]+\\] [^\n]+\n)*)" table "${dump}")
# Brackets would confuse CMake's lists: number the entries with <n> instead.
string(REPLACE "[" "<" table "${CMAKE_MATCH_1}")
string(REPLACE "]" ">" table "${table}")
string(REGEX MATCHALL "> [^\n]+" export_entries "${table}")
set(exports "")
foreach(entry IN LISTS export_entries)
  string(REGEX REPLACE "^> " "" name "${entry}")
  list(APPEND exports "${name}")
endforeach()
list(SORT exports)
string(REPLACE "," ";" expected "${EXPORTS}")
list(SORT expected)
if(NOT exports STREQUAL expected)
  string(APPEND failures "  exports [${exports}], expected exactly [${expected}]\n")
endif()

if(failures)
  message(FATAL_ERROR "${MODULE}:\n${failures}")
endif()
message(STATUS "${MODULE}: imports ${import_lines}; exports ${exports}")
