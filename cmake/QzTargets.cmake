# One library per subsystem family. Sources are gathered from the folders a library owns, so adding a file
# to a folder is all it takes.
function(qz_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/native/${d}/*.cpp" "${CMAKE_SOURCE_DIR}/native/${d}/*.c")
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    set(srcs "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/native")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY QZ_LIBRARIES ${name})
endfunction()

# Writes <build>/libraries.txt: one line per library made by qz_library, its archive and the libraries of the
# project it links directly, for the test that checks they link in one direction. Called once every library and
# its links are declared.
function(qz_write_library_list)
  get_property(libs GLOBAL PROPERTY QZ_LIBRARIES)
  set(lines "")
  foreach(lib IN LISTS libs)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    set(own "")
    foreach(d IN LISTS deps)
      if(d IN_LIST libs)
        list(APPEND own ${d})
      endif()
    endforeach()
    list(JOIN own " " own)
    string(APPEND lines "${lib} $<TARGET_FILE:${lib}> ${own}\n")
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/libraries.txt" CONTENT "${lines}")
endfunction()

# A GoogleTest executable from every *.cpp below tests/<dir>, registered with CTest. The tests THREADED names (a
# GoogleTest filter) are labelled "<label>-threads" instead, which the ThreadSanitizer pass runs.
function(qz_test name)
  cmake_parse_arguments(ARG "" "THREADED" "DIRS;DEPS;LABELS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${d}/*.cpp")
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QZ_BINARY_DIR="${CMAKE_BINARY_DIR}"
    QZ_CMAKE_COMMAND="${CMAKE_COMMAND}")
  if(ARG_THREADED)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_THREADED}" PROPERTIES LABELS "${ARG_LABELS}")
    # One label ("<label>-threads"): a list would not survive the discovery script's property passing.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_THREADED}"
      PROPERTIES LABELS "${ARG_LABELS}-threads")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
