# Windows builds run their programs under Wine, in a prefix of this build tree's own
# (nothing in the user's home; registrations never leak between build trees).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(MOLVANE_WINE_ARCH win32)
else()
  set(MOLVANE_WINE_ARCH win64)
endif()
set(MOLVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(MOLVANE_WINE_RUN ${PROJECT_SOURCE_DIR}/tools/wine-run.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MOLVANE_WINE_RUN} ${MOLVANE_WINE_PREFIX})

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/wineprefix.stamp
  COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-prefix.sh ${MOLVANE_WINE_PREFIX} ${MOLVANE_WINE_ARCH}
          ${CMAKE_BINARY_DIR}/wineprefix.stamp
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/wine-prefix.sh
  COMMENT "Creating the Wine prefix ${MOLVANE_WINE_PREFIX}"
  VERBATIM)
add_custom_target(wineprefix ALL DEPENDS ${CMAKE_BINARY_DIR}/wineprefix.stamp)


# A second prefix of this tree, cloned from the first, whose registry a test runner can
# reset before every run (tools/wine-run-pristine.sh): wineprefix-NAME, built by the
# target wineprefix_NAME, its path in the variable given.
#   molvane_add_wine_prefix(NAME VARIABLE PURPOSE [ALL])
function(molvane_add_wine_prefix name variable purpose)
  set(prefix ${CMAKE_BINARY_DIR}/wineprefix-${name})
  set(stamp ${CMAKE_BINARY_DIR}/wineprefix-${name}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-registry-prefix.sh ${MOLVANE_WINE_PREFIX} ${prefix} ${stamp}
    DEPENDS ${CMAKE_BINARY_DIR}/wineprefix.stamp ${PROJECT_SOURCE_DIR}/tools/wine-registry-prefix.sh
    COMMENT "Creating ${purpose}'s Wine prefix ${prefix}"
    VERBATIM)
  add_custom_target(wineprefix_${name} ${ARGN} DEPENDS ${stamp})
  add_dependencies(wineprefix_${name} wineprefix)
  set(${variable} ${prefix} PARENT_SCOPE)
endfunction()
