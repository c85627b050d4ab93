# Builds the asset table of a small UI directory in a build tree of its own and changes that directory
# between builds: a file of unknown type must fail the build, and once it is gone again the next build
# must pass and the table must no longer list what was removed.
#
#   cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch dir> -DGENERATOR=<generator> -P ui_files_rebuild_test.cmake

foreach(required SOURCE_DIR WORK_DIR GENERATOR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()

set(ui "${WORK_DIR}/ui")
set(build "${WORK_DIR}/build")
set(table "${build}/host/generated/embedded_assets.cpp")
file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${ui}/index.html" "<!doctype html><title>entry</title>")
file(WRITE "${ui}/icons/logo.svg" "<svg xmlns=\"http://www.w3.org/2000/svg\"/>")

execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}" "-DQUORIN_UI_DIR=${ui}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring failed:\n${output}")
endif()

# Builds the table; `expected` is "pass" or "fail". The output is left in `build_output`.
function(build_table expected)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" --build "${build}" --target terminal_embedded_assets
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "pass" AND NOT result EQUAL 0)
    message(FATAL_ERROR "the build failed:\n${output}")
  elseif(expected STREQUAL "fail" AND result EQUAL 0)
    message(FATAL_ERROR "the build passed although it should have failed:\n${output}")
  endif()
  set(build_output "${output}" PARENT_SCOPE)
endfunction()

function(expect_table_lists path listed)
  file(READ "${table}" text)
  string(FIND "${text}" "\"${path}\"" at)
  if(listed AND at EQUAL -1)
    message(FATAL_ERROR "the table does not list ${path}")
  elseif(NOT listed AND NOT at EQUAL -1)
    message(FATAL_ERROR "the table still lists ${path}")
  endif()
endfunction()

build_table(pass)
expect_table_lists("/icons/logo.svg" TRUE)

file(WRITE "${ui}/icons/photo.png" "not an image")
build_table(fail)
string(FIND "${build_output}" "unknown file extension in the UI build: /icons/photo.png" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the failed build does not name the file of unknown type:\n${build_output}")
endif()

file(REMOVE "${ui}/icons/photo.png" "${ui}/icons/logo.svg")
build_table(pass)
expect_table_lists("/icons/logo.svg" FALSE)
expect_table_lists("/index.html" TRUE)

file(REMOVE_RECURSE "${WORK_DIR}")
