# vx_add_launcher(<exe target> ENGINE <dll target>)
# Links the update program: launcher_lib, the launcher's resources and, as the engine image resource
# (type 20530, name 19274, language 1033), the given DLL behind its 4-byte length. A GUI program,
# statically linked (cmake/compile-options.cmake).
set(VX_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources)
cmake_path(NORMAL_PATH VX_RESOURCES_DIR)

function(vx_add_launcher exe)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ENGINE" "")
  if(NOT arg_ENGINE OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: vx_add_launcher(<exe target> ENGINE <dll target>)")
  endif()
  set(image ${CMAKE_CURRENT_BINARY_DIR}/${exe}-engine-image.bin)
  set(image_rc ${CMAKE_CURRENT_BINARY_DIR}/${exe}-engine-image.rc)
  add_custom_command(OUTPUT ${image}
    COMMAND ${VX_RESOURCES_DIR}/make-engine-image.sh $<TARGET_FILE:${arg_ENGINE}> ${image}
    DEPENDS ${arg_ENGINE} ${VX_RESOURCES_DIR}/make-engine-image.sh
    COMMENT "Engine image of ${arg_ENGINE} for ${exe}"
    VERBATIM)
  file(WRITE ${image_rc}.in "LANGUAGE 9, 1\n19274 20530 \"${image}\"\n")
  configure_file(${image_rc}.in ${image_rc} COPYONLY)
  set_source_files_properties(${image_rc} PROPERTIES OBJECT_DEPENDS ${image})
  add_executable(${exe} WIN32 ${VX_RESOURCES_DIR}/launcher.rc ${image_rc})
  target_link_libraries(${exe} PRIVATE launcher_lib)
  set_target_properties(${exe} PROPERTIES VX_ENGINE ${arg_ENGINE})
  # WinMain lives in launcher_lib; the C runtime asks for it only after the library has been searched.
  target_link_options(${exe} PRIVATE -Wl,--undefined=_WinMain@16)
  # No symbol table behind the image: an update .exe carries its patch right at the image's end.
  target_link_options(${exe} PRIVATE -s)
endfunction()

# vx_add_launcher_test(<name> <source>...)
# A GoogleTest program over launcher_lib and the test kits of tests/support, with the launcher's
# resources (no engine image), run by ctest under Wine.
function(vx_add_launcher_test name)
  add_executable(${name} ${ARGN} ${VX_RESOURCES_DIR}/launcher.rc)
  target_link_libraries(${name} PRIVATE launcher_lib vxtest vxtest_windows gtest_main)
  add_test(NAME ${name} COMMAND ${name})
endfunction()
