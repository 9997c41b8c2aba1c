# Small helpers so that every library and test folder looks the same.
#
#   kh_library(<target> [DIR <dir>] LINKS <libs...>)
#     A static library from every *.cpp/*.h of DIR (default: the current
#     folder, not recursing into ui/ or tests/). Warnings are errors.
#
#   kh_tests(<target> LINKS <libs...> [LABELS <labels...>])
#     A GoogleTest executable from every *.cpp of the current folder; each
#     test case becomes a ctest test. Windows run on the offscreen platform.

set(KH_WARNINGS -Wall -Wextra -Werror -Wno-deprecated-declarations)

function(kh_library target)
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  if(NOT sources)
    message(FATAL_ERROR "${target}: no sources in ${ARG_DIR}")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${KH_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
endfunction()

function(kh_tests target)
  cmake_parse_arguments(ARG "" "" "LINKS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${KH_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    KH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KH_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      LABELS "${ARG_LABELS}")
endfunction()
