# vx_add_libfuzzer(<test> FUZZER <target> SOURCES <file>... [DEPENDS <file>...]
#                  [LIBS <system library>...] SEEDS <seed maker source> LINK <library>)
# A fuzzer under libFuzzer, its seed maker and a test that runs them for a bounded time in the long
# tier (skipped, 77, otherwise). The main native build uses g++, so clang builds the fuzzer from the
# module's own sources; without clang there is no fuzzer.
function(vx_add_libfuzzer test)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FUZZER;SEEDS;LINK" "SOURCES;DEPENDS;LIBS")
  if(NOT arg_FUZZER OR NOT arg_SOURCES OR NOT arg_SEEDS OR NOT arg_LINK OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: vx_add_libfuzzer(<test> FUZZER <target> SOURCES <file>... "
                        "[DEPENDS <file>...] [LIBS <library>...] SEEDS <source> LINK <library>)")
  endif()
  find_program(VX_CLANGXX NAMES clang++ clang++-14)
  if(NOT VX_CLANGXX)
    message(STATUS "clang++ not found: no ${arg_FUZZER}")
    return()
  endif()

  set(fuzzer ${CMAKE_BINARY_DIR}/bin/${arg_FUZZER})
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${VX_CLANGXX} -std=c++17 -O1 -g -Wall -Wextra -Werror -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR} ${arg_SOURCES} ${arg_LIBS} -o ${fuzzer}
    DEPENDS ${arg_SOURCES} ${arg_DEPENDS}
    COMMENT "Building ${arg_FUZZER} with clang")
  add_custom_target(${arg_FUZZER} ALL DEPENDS ${fuzzer})

  add_executable(${test}_seeds ${arg_SEEDS})
  target_link_libraries(${test}_seeds PRIVATE ${arg_LINK})

  add_test(NAME ${test}
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/run-libfuzzer.sh ${fuzzer} $<TARGET_FILE:${test}_seeds>
            ${CMAKE_CURRENT_BINARY_DIR}/run)
  set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endfunction()
