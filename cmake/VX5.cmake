# vx5_library(NAME DIR [LINKS ...])
# One static library per folder; every .cpp directly in DIR is a source, so adding
# a file needs no edit here. A folder without sources yet gives an interface library.
function(vx5_library name dir)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# vx5_test(NAME DIR LINKS ... [EXCLUDE SUBDIR ...] [MACHINE FILTER])
# One GoogleTest binary per subsystem library; all .cpp files in DIR and its
# subfolders are cases, except those under the EXCLUDE folders (a library of
# their own, with a binary of their own). Tests find the shared real-world
# samples and the project's own fixtures through two compile definitions.
# MACHINE names (a GoogleTest filter) the cases that read this machine's real
# devices: they run as their own ctest entry NAMEMachine, labelled "machine",
# so that `ctest -LE machine` leaves them out where devices change under them.
function(vx5_test name dir)
  cmake_parse_arguments(ARG "" "MACHINE" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${excluded}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} vx5_testkit GTest::gtest GTest::gmock)
  vx5_light_test_objects(${name})
  if(ARG_MACHINE)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${ARG_MACHINE})
    add_test(NAME ${name}Machine COMMAND ${name} --gtest_filter=${ARG_MACHINE})
    set_tests_properties(${name}Machine PROPERTIES ENVIRONMENT "TZ=UTC;LC_ALL=C" LABELS machine)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(environment "TZ=UTC;LC_ALL=C")
  if(VX5_SANITIZE MATCHES "thread")
    list(APPEND environment "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
endfunction()

# vx5_light_test_objects(TARGET)
# A test's own sources hold no code under test: they build at -O1 with line
# tables only, and GoogleTest's header is parsed once per test program
# instead of once per file. Half the cold build's time went into test files
# (measured on 2 cores), so a first CI run stays within its limit. The
# libraries under test keep the build type's flags.
function(vx5_light_test_objects target)
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O1 -g1>)
  endif()
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
endfunction()

# vx5_fuzz_target(NAME SOURCE LINKS ...)
# A libFuzzer target: SOURCE defines LLVMFuzzerTestOneInput. The fuzz build
# (-DVX5_FUZZ=ON, clang) makes it the fuzzer fuzz_NAME; the normal build makes
# it fuzz_NAME_replay, which ctest runs over the inputs kept in
# tests/fixtures/fuzz-regressions/NAME/ (faults found and fixed), so those
# replay without clang.
function(vx5_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  if(VX5_FUZZ)
    add_executable(fuzz_${name} ${source})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LINKS})
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_dependencies(vx5_fuzzers fuzz_${name})
  else()
    add_executable(fuzz_${name}_replay ${source})
    target_link_libraries(fuzz_${name}_replay PRIVATE ${ARG_LINKS} vx5_fuzz_replay_main)
    target_include_directories(fuzz_${name}_replay PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME FuzzReplay.${name}
             COMMAND fuzz_${name}_replay ${PROJECT_SOURCE_DIR}/tests/fixtures/fuzz-regressions/${name})
    set_tests_properties(FuzzReplay.${name} PROPERTIES ENVIRONMENT "TZ=UTC;LC_ALL=C")
  endif()
endfunction()

# vx5_forbid_links(TARGET PATTERN ...)
# Fails the configuration when a library that TARGET links, directly or
# through others, matches one of the patterns (regular expressions on the
# target's name or the library's path): a layer's promise about what it
# does not pull in.
function(vx5_forbid_links target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    foreach(link ${links})
      if(NOT link)
        continue()
      endif()
      foreach(pattern ${ARGN})
        if(link MATCHES "${pattern}")
          message(FATAL_ERROR "${target} links ${link} (through ${current})")
        endif()
      endforeach()
      list(APPEND pending ${link})
    endforeach()
  endwhile()
endfunction()
