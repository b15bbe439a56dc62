cmake_minimum_required(VERSION 3.21)
# One case of the include check (cmake/CheckIncludeArrows.cmake) on the fixture tree:
# the check runs over the one file SOURCE (relative to FIXTURE, the fake src/ folder, which
# is also its include folder) and must pass (EXPECT "pass") or fail naming that file, what
# it reaches and the rule it breaks (EXPECT the text of that rule).
#   CHECK, FIXTURE, SOURCE, EXPECT, WORK (a folder of the case's own)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/sources.txt" "${FIXTURE}/${SOURCE}\n")
file(WRITE "${WORK}/includes.txt" "${FIXTURE}\n/usr/include\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DSOURCES_FILE=${WORK}/sources.txt" "-DINCLUDES_FILE=${WORK}/includes.txt"
          "-DSOURCE_DIR=${FIXTURE}" "-DSTAMP=${WORK}/passed.stamp" -P "${CHECK}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(EXPECT STREQUAL "pass")
  if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/passed.stamp")
    message(FATAL_ERROR "src/${SOURCE} should pass the include check, but:\n${out}${err}")
  endif()
  return()
endif()
if(rc EQUAL 0 OR EXISTS "${WORK}/passed.stamp")
  message(FATAL_ERROR "src/${SOURCE} passed the include check; it breaks \"${EXPECT}\"")
endif()
string(REGEX REPLACE "\n +" " " err "${err}") # the message's line wrapping
string(FIND "${err}" "src/${SOURCE} includes " named)
string(FIND "${err}" "${EXPECT}" rule)
if(named EQUAL -1 OR rule EQUAL -1)
  message(FATAL_ERROR "src/${SOURCE} failed the include check, but not for \"${EXPECT}\":\n${err}")
endif()
