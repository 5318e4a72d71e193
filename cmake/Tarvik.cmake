# Build helpers shared by every folder.
#
# tarvik_library(NAME FOLDER DEPS ...): a static library of every .cpp file in
# FOLDER (sub-folders excluded), an interface library while the folder has none.
# The DEPS name the libraries this one builds on; they make the direction
# between the subsystems visible and acyclic.
function(tarvik_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  tarvik_floor(${name} ${folder} ${ARG_DEPS})
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tarvik_floor(NAME FOLDER DEPS...): records the library NAME of the folder
# src/FOLDER and the libraries of ours among DEPS for the floor check
# (scripts/check-floors.cmake, the test FloorsTest.IncludesFollowTheDeclaredFloors):
# the files of a folder include the folders of exactly these libraries.
function(tarvik_floor name folder)
  set(ours "")
  foreach(dep ${ARGN})
    if(dep MATCHES "^tarvik_")
      list(APPEND ours ${dep})
    endif()
  endforeach()
  list(JOIN ours "," ours)
  set_property(GLOBAL APPEND PROPERTY TARVIK_FLOORS "${name}|${folder}|${ours}")
endfunction()

# tarvik_test(NAME FOLDER DEPS ...): one GoogleTest program of every .cpp file
# in FOLDER, its tests registered with CTest. Nothing when the folder is empty
# or when TARVIK_TEST_PROGRAMS is set and does not name it.
function(tarvik_test name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  if(TARVIK_TEST_PROGRAMS AND NOT name IN_LIST TARVIK_TEST_PROGRAMS)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tarvik_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TARVIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TARVIK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Every test runs in the same environment, whatever the caller's: the window on the offscreen platform, and
  # the messages' language, which follows the user's locale, German as the tests expect. The test discovery
  # runs each test through this prefix; its PROPERTIES would keep only the first entry of an ENVIRONMENT list
  # (it expands the list of properties once more, taking each later entry for a property of its own).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;QT_QPA_PLATFORM=offscreen;LC_ALL=;LC_MESSAGES=de_DE;LANG=;${ARG_ENV}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
