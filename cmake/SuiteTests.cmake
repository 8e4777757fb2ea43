# Read by CTest before it runs anything (a test include file): CTest entries of a few tests of a test
# program each, every entry one process. A suite of more than sixteen tests is cut into entries of
# sixteen, "<program>:<suite>#1", "#2", ...; smaller suites that follow each other in the program
# share an entry of at most sixteen tests, "<program>:<suite>+<suite>+..." (one suite alone keeps its
# name).
#
# Most tests take less time than the start of a sanitizer-instrumented test program (its global
# registration, shadow memory and the leak scan at exit): one process per test spent three times the
# CPU of the tests themselves, and entries of eight still left a fifth of a run's CPU to the starts
# and ends (561 entries; 303 of sixteen cut the suite's CPU by a sixth). The entries stay small
# enough that CTest still spreads a program over the cores and starts the longest first. Each test
# still gets a data directory of its own (tests/support/test_main.cpp).
#
# Set by the including file: SUITE_EXE, SUITE_NAME (the program's short name), SUITE_DIR (working
# directory), SUITE_LABEL, SUITE_ENV (a list), SUITE_LIST (where the suite list is kept).

if(NOT EXISTS "${SUITE_EXE}")
  add_test("${SUITE_NAME}:NOT_BUILT" "${SUITE_EXE}")
  set_tests_properties("${SUITE_NAME}:NOT_BUILT" PROPERTIES LABELS "${SUITE_LABEL}")
  return()
endif()

# The list is read again only when the program (or this file's way of cutting it) changed since.
if(NOT EXISTS "${SUITE_LIST}" OR "${SUITE_EXE}" IS_NEWER_THAN "${SUITE_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${SUITE_LIST}")
  execute_process(COMMAND "${SUITE_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${SUITE_DIR}" TIMEOUT 60
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(WARNING "${SUITE_EXE} --gtest_list_tests failed (${rc}): ${err}")
    add_test("${SUITE_NAME}:NOT_LISTED" "${SUITE_EXE}" --gtest_list_tests)
    set_tests_properties("${SUITE_NAME}:NOT_LISTED" PROPERTIES LABELS "${SUITE_LABEL}")
    return()
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  # A suite of many tests is cut into runs of a few, so one long suite does not hold up the end of
  # the run on few cores; each run still starts its program once.
  set(per_run 16)
  set(names "")
  set(filters "")
  set(counts "")
  set(suite "")
  set(tests "")
  # Small suites wait in a pack until the next one would not fit: a third of the suites have one or
  # two tests, and a process each for them was most of the start-ups of a run.
  set(pack_names "")
  set(pack_filters "")
  set(pack_n 0)
  macro(close_pack)
    if(pack_n GREATER 0)
      string(REPLACE ";" "+" pack_name "${pack_names}")
      string(REPLACE ";" ":" pack_filter "${pack_filters}")
      list(APPEND names "${pack_name}")
      list(APPEND filters "${pack_filter}")
      list(APPEND counts "${pack_n}")
    endif()
    set(pack_names "")
    set(pack_filters "")
    set(pack_n 0)
  endmacro()
  macro(close_suite)
    if(suite)
      list(LENGTH tests n)
      if(n LESS_EQUAL per_run)
        math(EXPR with "${pack_n} + ${n}")
        if(with GREATER per_run)
          close_pack()
        endif()
        list(APPEND pack_names "${suite}")
        list(APPEND pack_filters "${suite}.*")
        math(EXPR pack_n "${pack_n} + ${n}")
      else()
        set(part 0)
        while(tests)
          math(EXPR part "${part} + 1")
          set(chunk "")
          set(k 0)
          while(tests AND k LESS per_run)
            list(POP_FRONT tests t)
            list(APPEND chunk "${suite}.${t}")
            math(EXPR k "${k} + 1")
          endwhile()
          string(REPLACE ";" ":" chunk "${chunk}")
          list(APPEND names "${suite}#${part}")
          list(APPEND filters "${chunk}")
          list(APPEND counts "${k}")
        endwhile()
      endif()
    endif()
    set(tests "")
  endmacro()
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      close_suite()
      set(suite "${CMAKE_MATCH_1}")
    elseif(suite AND line MATCHES "^  ([^ #]+)")
      list(APPEND tests "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  close_suite()
  close_pack()
  file(WRITE "${SUITE_LIST}"
       "set(names [==[${names}]==])\nset(filters [==[${filters}]==])\nset(counts [==[${counts}]==])\n")
endif()
include("${SUITE_LIST}")

list(LENGTH names count)
if(count EQUAL 0)
  return()
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET names ${i} name)
  list(GET filters ${i} filter)
  list(GET counts ${i} n)
  # A hung test is caught within its run's time: five minutes, and half a minute more per test.
  math(EXPR timeout "300 + 30 * ${n}")
  add_test("${SUITE_NAME}:${name}" "${SUITE_EXE}" "--gtest_filter=${filter}")
  set_tests_properties("${SUITE_NAME}:${name}" PROPERTIES
    WORKING_DIRECTORY "${SUITE_DIR}" LABELS "${SUITE_LABEL}" TIMEOUT ${timeout} ENVIRONMENT "${SUITE_ENV}")
endforeach()
