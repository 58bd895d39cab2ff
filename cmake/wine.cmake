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
  COMMENT "Creating the Wine prefix ${MOLVANE_WINE_PREFIX}"
  VERBATIM)
add_custom_target(wineprefix ALL DEPENDS ${CMAKE_BINARY_DIR}/wineprefix.stamp)

