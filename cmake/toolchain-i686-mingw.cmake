# 32-bit Windows, the product's architecture.
set(MOLVANE_MINGW_TRIPLE i686-w64-mingw32)
# Every double is rounded to double precision, as on x86_64: with x87's wider
# registers a product such as 0.29 * 100.0 could truncate differently.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
