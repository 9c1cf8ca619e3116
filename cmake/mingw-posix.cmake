# Shared by the MinGW-w64 toolchain files: Debian's cross compilers (posix threads model) for the
# target named by vx_mingw_arch (i686 or x86_64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${vx_mingw_arch})
set(CMAKE_C_COMPILER ${vx_mingw_arch}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${vx_mingw_arch}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${vx_mingw_arch}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${vx_mingw_arch}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
