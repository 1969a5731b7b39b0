# korvane_add_test(NAME tst_x SOURCES a.cpp ... LIBS lib ...)
# One executable per test, run offscreen by CTest. Tests that need the
# private MariaDB read its address from the KORVANE_DB_PORT, _SOCKET, _USER
# and _PASSWORD variables that scripts/test exports, with KORVANE_TEST_RUN=1
# so a missing server fails them (see tests/support/testdatabase.h). Every
# test requires the fixture korvane_erp_statements: the statements it sends
# to the ERP are checked after the last test (tests/data/tst_mysql56.cpp).
function(korvane_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test korvane_testsupport ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 600 FIXTURES_REQUIRED korvane_erp_statements)
endfunction()

# korvane_uses_print_queue(test ...): tests that spool to the shared CUPS
# test queue and count its jobs; CTest never runs two of them at once, so
# one test's late job cannot land among another's. Call it in the folder
# that added the tests.
function(korvane_uses_print_queue)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK korvane_print_queue)
endfunction()

# korvane_app_library(target): the executable links this library.
function(korvane_app_library target)
  set_property(GLOBAL APPEND PROPERTY KORVANE_APP_LIBS ${target})
endfunction()

# korvane_library(target DEPS lib ... [EXCLUDE file ...]): a static library
# of every .cpp/.h/.ui in the calling folder but the EXCLUDE ones. Files
# ending in _win.cpp are Windows code and are compiled only there
# (scripts/check-win compile-checks them).
function(korvane_library target)
  cmake_parse_arguments(L "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT WIN32)
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  list(TRANSFORM L_EXCLUDE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(REMOVE_ITEM sources ${L_EXCLUDE})
  add_library(${target} STATIC ${sources})
  # Includes are spelled from src/ ("core/runlog.h"), so src/ is the one root.
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${L_DEPS})
endfunction()

# korvane_area_tests(LIBS lib ... [SUPPORT file.cpp ...] [EXCEPT tst_x ...]):
# one test executable per tst_*.cpp of the calling folder (less the EXCEPT
# ones), linked with the given libraries and built with the folder's
# helper_*.cpp and the named sources of tests/support.
function(korvane_area_tests)
  cmake_parse_arguments(A "" "" "LIBS;SUPPORT;EXCEPT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/helper_*.cpp)
  list(TRANSFORM A_SUPPORT PREPEND ${PROJECT_SOURCE_DIR}/tests/support/)
  foreach(test IN LISTS tests)
    get_filename_component(name ${test} NAME_WE)
    if(NOT name IN_LIST A_EXCEPT)
      korvane_add_test(NAME ${name} SOURCES ${test} ${helpers} ${A_SUPPORT} LIBS ${A_LIBS})
    endif()
  endforeach()
endfunction()

# korvane_copy_templates(target): the report layouts of template/ are
# installed beside the program (the printing code looks for
# <program folder>/template/*.krep), copied again whenever one changes.
function(korvane_copy_templates target)
  file(GLOB layouts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/template/*.krep)
  set(copies)
  foreach(layout IN LISTS layouts)
    get_filename_component(name ${layout} NAME)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/template/${name})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E copy ${layout} ${copy}
      DEPENDS ${layout} VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  add_custom_target(${target}_templates DEPENDS ${copies})
  add_dependencies(${target} ${target}_templates)
endfunction()

# korvane_program_stamp(target): the target carries the program's build
# stamp, taken anew at every build (cmake/BuildStamp.cmake), so an
# incremental build is never uploaded under the version of an older one.
# The definition in korvane_core then stays out of the target's link.
function(korvane_program_stamp target)
  set(stamp ${PROJECT_BINARY_DIR}/generated/core/programstamp.cpp)
  if(NOT TARGET korvane_program_stamp)
    # A custom target is always out of date: the script runs at every build.
    add_custom_target(korvane_program_stamp
      COMMAND ${CMAKE_COMMAND} -DOUTPUT=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/BuildStamp.cmake
      BYPRODUCTS ${stamp}
      COMMENT "Program build stamp"
      VERBATIM)
  endif()
  target_sources(${target} PRIVATE ${stamp})
  add_dependencies(${target} korvane_program_stamp)
endfunction()
