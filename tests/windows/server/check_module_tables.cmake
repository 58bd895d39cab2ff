# Checks a module's import and export tables with objdump -p: it imports exactly
# the given system DLLs (nothing of mingw's runtime beside it, and nothing that
# would load with the module though only one feature needs it) and exports
# exactly the given names, undecorated.
#   cmake -DOBJDUMP=... -DMODULE=... -DIMPORTS=dll,dll,... -DEXPORTS=name,name,... -P check_module_tables.cmake
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump -p ${MODULE} failed: ${status}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(imports "")
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  list(APPEND imports "${dll}")
endforeach()
list(SORT imports)
string(TOLOWER "${IMPORTS}" expected_imports)
string(REPLACE "," ";" expected_imports "${expected_imports}")
list(SORT expected_imports)
set(failures "")
if(NOT imports STREQUAL expected_imports)
  string(APPEND failures "  imports [${imports}], expected exactly [${expected_imports}]\n")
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
message(STATUS "${MODULE}: imports ${imports}; exports ${exports}")
