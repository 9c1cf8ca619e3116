# Cross-build for 32-bit Windows with Debian's MinGW-w64 (posix threads model).
set(vx_mingw_arch i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-posix.cmake)
