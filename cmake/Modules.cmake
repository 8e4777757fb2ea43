# One static library per source folder. A folder with its own CMakeLists.txt builds itself (it gets
# the target name in TESSARA_MODULE_TARGET and its dependencies in TESSARA_MODULE_DEPS); any other
# folder is built from the C and C++ sources it holds, so adding a file needs no build edit.

set_property(GLOBAL PROPERTY TESSARA_MODULES "")
# The pages (the folders under Classes/) and the app made of them may be compiled with other flags:
# the ASan tree gives them -O0, which halves their compile (a quarter of that tree's cold build at
# -O1). The tests lean on them least: a screen is drawn a few times, while decoding, parsing and the
# peers' streams run in the modules and peers, which keep the tree's own flags.
set(TESSARA_PAGE_CODE_FLAGS "" CACHE STRING "Extra compile flags for the pages (Classes/) and the app")
# Adds the flags a cache variable holds (a shell-quoted string, maybe empty) to one target's sources.
function(tessara_extra_flags target variable)
  if(${variable})
    separate_arguments(flags UNIX_COMMAND "${${variable}}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

# Precompiled headers: the JSON library, asio's run-loop core and the standard headers nearly every
# file includes take most of each file's compile time. Test programs add GoogleTest.
# A precompiled header is rebuilt in every new tree with that tree's paths inside, and ccache then
# misses every file that includes it; where ccache is there (CI, and any second tree) the cache
# saves far more than the header, so it is the default only without ccache.
if(TESSARA_CCACHE)
  option(TESSARA_PCH "Precompile the heaviest shared headers" OFF)
else()
  option(TESSARA_PCH "Precompile the heaviest shared headers" ON)
endif()
set(TESSARA_PCH_HEADERS <string> <vector> <memory> <functional> <optional> <map> <mutex> <chrono>
    <algorithm> <nlohmann/json.hpp> <asio/io_context.hpp>)
function(tessara_pch target)
  cmake_parse_arguments(P "TEST" "" "" ${ARGN})
  if(NOT TESSARA_PCH)
    return()
  endif()
  set(headers ${TESSARA_PCH_HEADERS})
  if(P_TEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
set_property(GLOBAL PROPERTY TESSARA_MODULE_DIRS "")

# Unity builds: each library, test program and tool compiles its sources in batches of a few files
# per translation unit, so the heavy shared headers (the JSON library, asio, GoogleTest, the
# sanitizers' instrumentation of their inline code) are compiled once per batch instead of once per
# file. cmake/UnityGuard.cmake decides which files share a batch.
option(TESSARA_UNITY "Compile each target's sources in batches (unity builds, written by cmake/UnityGuard.cmake)" OFF)
set(TESSARA_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
set(CMAKE_UNITY_BUILD ${TESSARA_UNITY})
if(TESSARA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # In a batch every source is an included file, so GCC takes each file-local helper class used as
  # a base or field for one declared in a header; and std::regex's inlined states draw GCC 12's
  # false may-be-uninitialized reports. Neither is seen when the same files compile one by one.
  add_compile_options(-Wno-subobject-linkage -Wno-maybe-uninitialized)
endif()

function(tessara_target_name dir out)
  string(REPLACE "/" "_" name "${dir}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(tessara_module dir)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  tessara_target_name("${dir}" target)
  set(deps "")
  foreach(d ${M_DEPS})
    if(TARGET ${d})
      list(APPEND deps ${d})
    endif()
  endforeach()
  set(src_dir "${CMAKE_SOURCE_DIR}/${dir}")
  if(NOT EXISTS "${src_dir}")
    return()
  endif()
  if(EXISTS "${src_dir}/CMakeLists.txt")
    set(TESSARA_MODULE_TARGET ${target})
    set(TESSARA_MODULE_DEPS ${deps})
    add_subdirectory("${src_dir}" "${CMAKE_BINARY_DIR}/${dir}")
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${src_dir}/*.cpp" "${src_dir}/*.c")
    if(NOT sources)
      return()
    endif()
    add_library(${target} STATIC ${sources})
    tessara_pch(${target})
    target_include_directories(${target} PUBLIC "${src_dir}" "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${deps})
  endif()
  if(TARGET ${target})
    if(dir MATCHES "^Classes/")
      tessara_extra_flags(${target} TESSARA_PAGE_CODE_FLAGS)
    endif()
    set_property(GLOBAL APPEND PROPERTY TESSARA_MODULES ${target})
    set_property(GLOBAL APPEND PROPERTY TESSARA_MODULE_DIRS ${dir})
  endif()
endfunction()

# Simulated devices and servers (tests/peers) and test helpers (tests/support). The peers library
# sees every module's headers but links none: a test program links the module it tests together
# with the peers in one rescanned group, so an unfinished module elsewhere never breaks its build,
# and a peer that calls into a module resolves against the module its test links.
function(tessara_peers)
  file(GLOB_RECURSE peer_sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/tests/peers/*.cpp" "${CMAKE_SOURCE_DIR}/tests/support/*.cpp")
  list(FILTER peer_sources EXCLUDE REGEX "/tests/support/(test_main|TestHome)\\.cpp$")
  list(FILTER peer_sources EXCLUDE REGEX "/tests/peers/home/main\\.cpp$")
  get_property(modules GLOBAL PROPERTY TESSARA_MODULES)
  add_library(tessara_peers STATIC ${peer_sources} "${CMAKE_SOURCE_DIR}/tests/support/empty.cpp")
  tessara_pch(tessara_peers TEST)
  # One object per source, never batched: a test program pulls in only the peers it uses, and a
  # batch would drag its neighbours' calls into modules that program does not link.
  set_target_properties(tessara_peers PROPERTIES UNITY_BUILD OFF)
  target_include_directories(tessara_peers PUBLIC "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}")
  foreach(m ${modules})
    target_include_directories(tessara_peers PUBLIC $<TARGET_PROPERTY:${m},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(tessara_peers PUBLIC $<TARGET_PROPERTY:${m},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  # The peers make their JPEG pictures and mux their HLS segments themselves, whatever the test links.
  target_link_libraries(tessara_peers PUBLIC tessara::deps::httplib tessara::deps::foundation tessara::deps::ffmpeg tessara::deps::turbojpeg
                        tessara::deps::qrencode tessara::deps::cairo
                        GTest::gtest GTest::gmock)
  add_library(tessara_test_main STATIC "${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp"
                                       "${CMAKE_SOURCE_DIR}/tests/support/TestHome.cpp")
  target_include_directories(tessara_test_main PUBLIC "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}")
  target_link_libraries(tessara_test_main PUBLIC platform_foundation GTest::gtest GTest::gmock)
  # A benchmark brings its own main and takes only the test home from here: never one object.
  set_target_properties(tessara_test_main PROPERTIES UNITY_BUILD OFF)
  # The simulated home network as one program, for tessara and scripts/run.sh.
  string(REPLACE ";" "," group "tessara_peers;${modules}")
  add_executable(tessara-home "${CMAKE_SOURCE_DIR}/tests/peers/home/main.cpp")
  target_link_libraries(tessara-home PRIVATE "$<LINK_GROUP:RESCAN,${group}>")
endfunction()

# Links a test or benchmark program with the peers and the given modules.
function(tessara_link_with_peers exe)
  string(REPLACE ";" "," group "tessara_peers;${ARGN}")
  target_link_libraries(${exe} PRIVATE tessara_test_main "$<LINK_GROUP:RESCAN,${group}>")
  # The simulated Bluetooth LE devices (pulled in by the home network too) speak through the
  # radio's types and the loopback wire form and unlock with a digest: linked after the group.
  if(NOT "platform_ble" IN_LIST ARGN)
    target_link_libraries(${exe} PRIVATE platform_ble)
  endif()
  if(NOT "platform_crypto" IN_LIST ARGN)
    target_link_libraries(${exe} PRIVATE platform_crypto)
  endif()
  tessara_pch(${exe} TEST)
endfunction()

# tests/<folder>/ holds the tests of <folder>: one executable per folder, each test its own CTest entry.
function(tessara_tests)
  get_property(dirs GLOBAL PROPERTY TESSARA_MODULE_DIRS)
  foreach(dir ${dirs})
    set(test_dir "${CMAKE_SOURCE_DIR}/tests/${dir}")
    if(NOT EXISTS "${test_dir}")
      continue()
    endif()
    tessara_target_name("test/${dir}" exe)
    if(EXISTS "${test_dir}/CMakeLists.txt")
      set(TESSARA_TEST_TARGET ${exe})
      add_subdirectory("${test_dir}" "${CMAKE_BINARY_DIR}/tests/${dir}")
      continue()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${test_dir}/*.cpp")
    if(NOT sources)
      continue()
    endif()
    add_executable(${exe} ${sources})
    tessara_target_name("${dir}" module)
    tessara_link_with_peers(${exe} ${module})
    tessara_register_tests(${exe})
  endforeach()
endfunction()

# Each GoogleTest suite is one CTest entry, "<program>:<suite>", its tests run in one process
# (cmake/SuiteTests.cmake says why); TESSARA_TEST_PER_PROCESS gives every test an entry and a
# process of its own instead.
option(TESSARA_TEST_PER_PROCESS "One CTest entry and one process per test" OFF)
# The test programs' own sources (the test bodies; not the modules and peers they drive, which do
# the work) may be compiled with other flags: the ASan tree gives them -O0, which compiles the
# long test bodies in a third of the time while the tests spend their time in the modules and peers.
set(TESSARA_TEST_CODE_FLAGS "" CACHE STRING "Extra compile flags for the test programs' own sources")
# The media tests build and compare their pictures pixel by pixel in the test bodies: at -O0 they
# ran nearly four times as long under ThreadSanitizer, so their sources keep the tree's own flags.
set(TESSARA_TEST_CODE_OWN_FLAGS test_platform_media CACHE STRING
    "Test programs whose own sources keep the tree's flags (their bodies do the heavy work)")
function(tessara_register_tests exe)
  if(NOT exe IN_LIST TESSARA_TEST_CODE_OWN_FLAGS)
    tessara_extra_flags(${exe} TESSARA_TEST_CODE_FLAGS)
  endif()
  # A test program starts hundreds of times a run (once per suite run). Linked position-dependent
  # it has no relocations of its own to apply at each start: a sanitizer-built one carries close to
  # a million, and applying them (and copying the pages they touch) was a fifth of its start-up.
  # The application itself stays position-independent.
  target_link_options(${exe} PRIVATE -no-pie)
  if(TESSARA_TEST_PER_PROCESS)
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TESSARA_RESOURCES=${CMAKE_SOURCE_DIR}/resources" TIMEOUT 300 LABELS ${exe})
    return()
  endif()
  string(REGEX REPLACE "^test_" "" short "${exe}")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(SUITE_EXE [==[$<TARGET_FILE:${exe}>]==])
set(SUITE_NAME [==[${short}]==])
set(SUITE_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(SUITE_LABEL [==[${exe}]==])
set(SUITE_ENV [==[TESSARA_RESOURCES=${CMAKE_SOURCE_DIR}/resources]==])
set(SUITE_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/SuiteTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# bench/<name>.cpp: one Google Benchmark program each, also run once briefly by CTest (label "bench").
function(tessara_benchmarks)
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  file(GLOB benches CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
  foreach(src ${benches})
    get_filename_component(stem "${src}" NAME_WE)
    add_executable(bench_${stem} "${src}")
    get_property(modules GLOBAL PROPERTY TESSARA_MODULES)
    target_link_libraries(bench_${stem} PRIVATE benchmark::benchmark)
    tessara_link_with_peers(bench_${stem} ${modules})
    add_test(NAME bench_${stem} COMMAND bench_${stem} --benchmark_min_time=0.05)
    set_tests_properties(bench_${stem} PROPERTIES LABELS bench TIMEOUT 600
      ENVIRONMENT "TESSARA_RESOURCES=${CMAKE_SOURCE_DIR}/resources;TESSARA_BENCH_QUICK=1")
  endforeach()
endfunction()

# tools/<name>/ and app/: programs a person runs (the application, the screen renderer).
function(tessara_tools)
  get_property(modules GLOBAL PROPERTY TESSARA_MODULES)
  file(GLOB tool_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/*")
  foreach(dir ${tool_dirs})
    if(IS_DIRECTORY "${dir}")
      get_filename_component(name "${dir}" NAME)
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
      if(sources)
        add_executable(${name} ${sources})
        target_link_libraries(${name} PRIVATE ${modules})
      endif()
    endif()
  endforeach()
  # Every gallery screen, phone and tablet, passes the layout check (platform/ui/LayoutCheck).
  if(TARGET ui-render)
    add_test(NAME ui_layout COMMAND bash "${CMAKE_SOURCE_DIR}/tests/tools/ui-render/layout_check.sh" $<TARGET_FILE:ui-render>)
    set_tests_properties(ui_layout PROPERTIES TIMEOUT 900 LABELS tools
      ENVIRONMENT "TESSARA_RESOURCES=${CMAKE_SOURCE_DIR}/resources")
  endif()
  if(EXISTS "${CMAKE_SOURCE_DIR}/app/main.cpp")
    file(GLOB app_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/app/*.cpp")
    add_executable(tessara ${app_sources})
    target_link_libraries(tessara PRIVATE ${modules})
    tessara_extra_flags(tessara TESSARA_PAGE_CODE_FLAGS)
    # The one-command run, end to end (scripts/run.sh against the home network). The phone run waits
    # out the hub's real 20 s service waits of the local recording road: over four minutes loaded.
    add_test(NAME tessara_run COMMAND bash "${CMAKE_SOURCE_DIR}/tests/app/run_check.sh" "${CMAKE_BINARY_DIR}")
    # It shares the cores: its runs mostly wait on their peers, and what failed its set-up road beside
    # a full suite was no lack of time (a list scan's late report, discovery ports shared).
    set_tests_properties(tessara_run PROPERTIES TIMEOUT 600 LABELS app)
    # The window in a real browser (chromium headless through chromedriver), against the two programs.
    file(GLOB browser_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/app/browser/*.cpp")
    if(browser_sources AND TARGET tessara-home)
      add_executable(test_app_browser ${browser_sources})
      tessara_link_with_peers(test_app_browser ${modules})
      # Built in one folder: the test finds them beside itself by name (no path of this clone in its
      # object, which another clone's cache could then not answer).
      target_compile_definitions(test_app_browser PRIVATE TESSARA_APP_PROGRAM="$<TARGET_FILE_NAME:tessara>"
                                 TESSARA_HOME_PROGRAM="$<TARGET_FILE_NAME:tessara-home>")
      add_dependencies(test_app_browser tessara tessara-home)
      tessara_register_tests(test_app_browser)
    endif()
  endif()
endfunction()
