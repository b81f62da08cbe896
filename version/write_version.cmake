# The full version from the number and the git checkout of SOURCE_DIR (cmake -P):
#   -DNUMBER=1.0.0 -DSOURCE_DIR=DIR [-DOUTPUT=FILE.cpp [-DTEXT=FILE.txt]] -P write_version.cmake
# With OUTPUT, writes the C++ file from version.cpp.in (and the bare version into TEXT), touching
# neither when it is unchanged; without, prints the version on stdout.
#
# The commit is asked for only where SOURCE_DIR is the top of a checkout itself (it holds .git),
# so that a tarball unpacked inside some other repository does not take that one's commit.
# Untracked files do not count as changes; tracked files changed or staged do.
cmake_minimum_required(VERSION 3.25)
if(NOT NUMBER OR NOT SOURCE_DIR)
  message(FATAL_ERROR "write_version.cmake needs -DNUMBER=... and -DSOURCE_DIR=...")
endif()

set(full_version ${NUMBER})
find_program(git_program git)
if(EXISTS ${SOURCE_DIR}/.git AND git_program)
  # --no-optional-locks: a build must not take the index lock from a git command running beside.
  execute_process(COMMAND ${git_program} --no-optional-locks -C ${SOURCE_DIR} rev-parse HEAD
                  OUTPUT_VARIABLE commit ERROR_VARIABLE git_error RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed)
    execute_process(COMMAND ${git_program} --no-optional-locks -C ${SOURCE_DIR} status
                            --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes ERROR_VARIABLE git_error RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(WARNING "The version is ${NUMBER} without its commit: git cannot read "
                    "${SOURCE_DIR}: ${git_error}")
  else()
    string(SUBSTRING ${commit} 0 10 short_commit)
    string(APPEND full_version "+g${short_commit}")
    if(NOT changes STREQUAL "")
      string(APPEND full_version ".dirty")
    endif()
  endif()
endif()

if(NOT OUTPUT)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${full_version})
  return()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.cpp.in ${OUTPUT} @ONLY)
if(TEXT)
  file(CONFIGURE OUTPUT ${TEXT} CONTENT "@full_version@\n" @ONLY)
endif()
