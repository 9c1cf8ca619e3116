# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix threads model): patchkit.exe only,
# since the update program and its engine stay 32-bit.
set(vx_mingw_arch x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-posix.cmake)
