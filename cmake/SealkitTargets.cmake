# Helpers shared by every target folder.

# Warnings for our own code only; third-party headers come in as SYSTEM.
function(sealkit_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-unused-parameter)
endfunction()

# A shared library whose only visible symbols are those a linker version
# script lists; everything else (our C++ internals, inlined third-party code)
# stays local so that hosts cannot bind to it by accident. A Windows DLL
# exports what its module-definition file WINDOWS_DEF lists (names and
# ordinals); the PE linker has no use for a version script.
function(sealkit_shared_library target version_script)
  cmake_parse_arguments(L "" "WINDOWS_DEF" "" ${ARGN})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    VERSION ${PROJECT_VERSION})
  if(WIN32)
    if(L_WINDOWS_DEF)
      # A .def names the 32-bit build's symbols (__stdcall: Name@N); a 64-bit
      # build, whose symbols carry no suffix, reads a copy without them.
      set(def_file ${L_WINDOWS_DEF})
      if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        file(READ ${L_WINDOWS_DEF} def_text)
        string(REGEX REPLACE "([A-Za-z0-9_])@[0-9]+" "\\1" def_text "${def_text}")
        get_filename_component(def_name ${L_WINDOWS_DEF} NAME)
        set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${def_name})
        file(GENERATE OUTPUT ${def_file} CONTENT "${def_text}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${L_WINDOWS_DEF})
      endif()
      target_sources(${target} PRIVATE ${def_file})
    endif()
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${version_script})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${version_script}")
  if(SEALKIT_NO_UNDEFINED)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

# One GoogleTest executable registered with CTest, case by case. PROPERTIES
# are further CTest properties for every case (fixtures, resource locks).
# THREAD_TESTS names the cases (Suite.Name) that run code on several threads
# at once; they get the label "threads", which the ThreadSanitizer run
# selects.
function(sealkit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;PROPERTIES;THREAD_TESTS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  sealkit_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set(others "*")
  if(T_THREAD_TESTS)
    list(JOIN T_THREAD_TESTS ":" thread_filter)
    set(thread_properties ${T_PROPERTIES} LABELS "${T_LABELS};threads")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${SEALKIT_DISCOVERY_TIMEOUT}
                         DISCOVERY_MODE PRE_TEST TEST_FILTER "${thread_filter}"
                         PROPERTIES ${thread_properties})
    set(others "-${thread_filter}")
  endif()
  # An empty value would shift the property list by one, so none is passed.
  if(T_LABELS)
    list(PREPEND T_PROPERTIES LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${SEALKIT_DISCOVERY_TIMEOUT}
                       DISCOVERY_MODE PRE_TEST TEST_FILTER "${others}" PROPERTIES ${T_PROPERTIES})
endfunction()

include(GoogleTest)
