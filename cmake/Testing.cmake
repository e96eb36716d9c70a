# dictionary_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI] [SERIAL] [LABELS <labels...>])
#
# One GoogleTest executable. <name> carries the layer prefix (shared-, framework-,
# dictionary-, glancio-, e2e-) so that `ctest -R ^shared-` runs one layer.
# GUI tests get a QApplication on the offscreen platform, core tests a
# QCoreApplication; both run with temporary XDG folders (see tests/support).
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)
include(GoogleTest)

function(dictionary_add_test name)
  cmake_parse_arguments(T "GUI;SERIAL" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE dictionary_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE dictionary_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Qt6::Test)
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props})
endfunction()
