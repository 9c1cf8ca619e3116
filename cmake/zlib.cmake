# zlib, for the deflate streams the codec sees through, as ZLIB::ZLIB in every tree. The Windows
# trees link it statically: the engine DLL and the update program import only system DLLs, and
# MinGW's libz.dll.a would make them import zlib1.dll.
if(WIN32)
  find_library(ZLIB_LIBRARY NAMES libz.a REQUIRED)
endif()
find_package(ZLIB REQUIRED)
