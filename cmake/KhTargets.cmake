# Small helpers so that every library and test folder looks the same.
#
#   kh_library(<target> [LOGIC] [DIR <dir>] LINKS <libs...>)
#     A static library from every *.cpp/*.h of DIR (default: the current
#     folder, not recursing into ui/ or tests/). Warnings are errors. LOGIC
#     adds it to the libraries that must not reach Qt Widgets.
#
#   kh_program(<target> SOURCES <files...> LINKS <libs...>)
#     A satellite program: built next to the main program (whose menu starts
#     it from its own directory), part of the target kh_programs that
#     scripts/run builds and installs.
#
#   kh_tests(<target> LINKS <libs...> [LABELS <labels...>])
#     A GoogleTest executable from every *.cpp of the current folder; each
#     test case becomes a ctest test. Windows run on the offscreen platform.
#
#   kh_check_logic_libraries()
#     Stops the configuration when a logic library reaches Qt Widgets, or a
#     library that must stand on the core alone reaches one of our others.

set(KH_WARNINGS -Wall -Wextra -Werror -Wno-deprecated-declarations)

function(kh_library target)
  cmake_parse_arguments(ARG "LOGIC" "DIR" "LINKS" ${ARGN})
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
  if(ARG_LOGIC)
    set_property(GLOBAL APPEND PROPERTY KH_REGISTERED_LOGIC_LIBRARIES ${target})
  endif()
endfunction()

function(kh_program target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${KH_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/program)
  add_dependencies(kh_programs ${target})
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

# The libraries that hold the suite's logic. They must not reach Qt Widgets,
# not even through what they link: windows, printers and dialogs belong to the
# window libraries (khcore_ui, the *_ui libraries) and reach the logic through
# the hooks it leaves open.
set(KH_LOGIC_LIBRARIES
  khcore_base khcore_db khcore_app khcore_dbmaint khcore_report khcore_richtext khcore_mail
  khmasterdata khdocument_rules khdocuments khstock khstock_lists khdocumentflow khmaintenance
  khaccounting_formats khaccounting_handover)
set(KH_WINDOW_ONLY_LIBRARIES Qt6::Widgets Qt6::PrintSupport)
# Rules that the satellite programs link without the modules above the core
# (totals and VAT of a document without the document modules).
set(KH_CORE_ONLY_LIBRARIES khdocument_rules)

#   kh_check_logic_libraries()
#     Walks the link closure of every logic library and stops the
#     configuration when one of them reaches a window-only library. Called
#     once at the end of the top-level CMakeLists.txt, when every target exists.
function(kh_check_logic_libraries)
  get_property(registered GLOBAL PROPERTY KH_REGISTERED_LOGIC_LIBRARIES)
  foreach(logic IN LISTS KH_LOGIC_LIBRARIES registered)
    if(NOT TARGET ${logic})
      continue()
    endif()
    set(pending ${logic})
    set(seen ${logic})
    string(MAKE_C_IDENTIFIER "${logic}" key)
    set(path_${key} ${logic})
    while(pending)
      list(POP_FRONT pending current)
      string(MAKE_C_IDENTIFIER "${current}" current_key)
      set(links "")
      get_target_property(imported ${current} IMPORTED)
      if(NOT imported)
        get_target_property(direct ${current} LINK_LIBRARIES)
        if(direct)
          list(APPEND links ${direct})
        endif()
      endif()
      get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND links ${interface})
      endif()
      foreach(link IN LISTS links)
        # Private links of static libraries and optional targets come wrapped
        # in generator expressions; any other expression is no target name.
        if(link MATCHES "^\\$<(LINK_ONLY|TARGET_NAME_IF_EXISTS):([^$<>]+)>$")
          set(link ${CMAKE_MATCH_2})
        endif()
        if(link MATCHES "\\$<" OR NOT TARGET ${link})
          continue()
        endif()
        get_target_property(aliased ${link} ALIASED_TARGET)
        if(aliased)
          set(link ${aliased})
        endif()
        if(link IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${link})
        string(MAKE_C_IDENTIFIER "${link}" link_key)
        set(path_${link_key} ${path_${current_key}} ${link})
        if(logic IN_LIST KH_CORE_ONLY_LIBRARIES AND link MATCHES "^kh" AND NOT link MATCHES "^khcore_")
          list(JOIN path_${link_key} " -> " chain)
          message(FATAL_ERROR
            "${logic} stands on the core alone and must not reach ${link}: ${chain}")
        endif()
        if(link IN_LIST KH_WINDOW_ONLY_LIBRARIES)
          list(JOIN path_${link_key} " -> " chain)
          message(FATAL_ERROR
            "${logic} is a logic library and must not reach ${link}: ${chain}\n"
            "Move the code that needs ${link} into a window library (khcore_ui or a *_ui library) "
            "and let the logic reach it through a hook.")
        endif()
        list(APPEND pending ${link})
      endforeach()
    endwhile()
  endforeach()
endfunction()
