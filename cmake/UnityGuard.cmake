# Unity batches put several sources into one translation unit, so two files of one target that each
# define a file-local helper of the same name (an `L(key)` wrapper, a `pageView()`, a test's
# `struct Screen`) no longer compile together, or quietly mix two overloads. Batches are cut by file
# order, so a file added anywhere moves the cut for the files after it; a list of renamed names
# would break again with the next file. Instead every target's sources are scanned at configure
# time: a file that defines, at the start of a line, a name that another source of the same target
# defines too is compiled on its own. The scan is deliberately coarse (it reads declarations written
# the way this tree is formatted, not C++): it may keep a file out that could have joined, never
# the other way round for the names it sees. Files that cannot share a unit for another reason are
# listed by name in TESSARA_UNITY_ALONE.

# Sources that bring a whole fixture namespace in (`using namespace`), whose helpers of the same name
# (a `loop()` in each) would meet in the files after them.
set(TESSARA_UNITY_ALONE
    tests/libs/TessaraServiceIntegrator/RecordingFacadeTest.cpp
    tests/libs/TessaraServiceIntegrator/TunnelEndToEndTest.cpp
)

# The names a source defines at the start of a line: types, aliases, variables and functions that
# are not a class's members (a member defined outside its class is qualified, so it is left out).
# The test and benchmark macros (TEST_F, INSTANTIATE_TEST_SUITE_P, ...) expand to names of their own.
function(_tessara_unity_names file out)
  file(STRINGS "${file}" lines REGEX "^[A-Za-z_]")
  set(names "")
  foreach(line IN LISTS lines)
    set(name "")
    if(line MATCHES "^(namespace|extern) ")
      # A namespace (or its alias) may be opened in every file; linkage blocks hold declarations.
    elseif(line MATCHES "^(template <[^>]*> )?(struct|class|union|enum class|enum struct|enum) ([A-Za-z_][A-Za-z0-9_:]*)")
      set(name "${CMAKE_MATCH_3}")
    elseif(line MATCHES "^using ([A-Za-z_][A-Za-z0-9_]*) =")
      set(name "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_:<>,*& ]* [*&]*([A-Za-z_][A-Za-z0-9_]*) *(\\(|=|\\[|{)")
      set(name "${CMAKE_MATCH_1}")
    endif()
    if(name STREQUAL "" OR name MATCHES "::" OR name STREQUAL "operator" OR name STREQUAL "main"
       OR name MATCHES "^(TEST|TEST_F|TEST_P|TYPED_TEST.*|INSTANTIATE_.*|REGISTER_.*|GTEST_.*|MATCHER.*|ACTION.*|BENCHMARK.*)$")
      continue()
    endif()
    list(APPEND names "${name}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(_tessara_unity_guard_target target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(files "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx|c)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${dir}/${source}")
    endif()
    list(APPEND files "${source}")
  endforeach()
  list(LENGTH files count)
  if(count LESS 2)
    return()
  endif()
  # Each file goes into the first batch that has room and none of whose files defines a name this
  # file defines: two files sharing a helper name simply land in different batches.
  set(batches 0)
  set(alone "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${file}")
    if(relative IN_LIST TESSARA_UNITY_ALONE)
      list(APPEND alone "${file}")
      continue()
    endif()
    _tessara_unity_names("${file}" names)
    set(taken "")
    foreach(name IN LISTS names)
      list(APPEND taken ${_batches_of_${name}})
    endforeach()
    set(chosen "")
    set(b 0)
    while(b LESS batches)
      if(NOT b IN_LIST taken AND _size_${b} LESS TESSARA_UNITY_BATCH)
        set(chosen ${b})
        break()
      endif()
      math(EXPR b "${b} + 1")
    endwhile()
    if(chosen STREQUAL "")
      set(chosen ${batches})
      set(_size_${chosen} 0)
      math(EXPR batches "${batches} + 1")
    endif()
    math(EXPR _size_${chosen} "${_size_${chosen}} + 1")
    foreach(name IN LISTS names)
      list(APPEND _batches_of_${name} ${chosen})
    endforeach()
    set_source_files_properties("${file}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "batch_${chosen}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  if(alone)
    set_source_files_properties(${alone} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  list(LENGTH alone kept)
  set_property(GLOBAL APPEND PROPERTY TESSARA_UNITY_REPORT "${target}: ${count} sources in ${batches} batches, ${kept} alone")
endfunction()

# Applies the scan to every target of the tree that is built in batches.
function(tessara_unity_guard)
  if(NOT TESSARA_UNITY)
    return()
  endif()
  set(pending "${CMAKE_SOURCE_DIR}")
  set(targets "")
  while(pending)
    list(POP_FRONT pending d)
    get_property(sub DIRECTORY "${d}" PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${sub})
    get_property(t DIRECTORY "${d}" PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${t})
  endwhile()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity)
      _tessara_unity_guard_target(${target})
    endif()
  endforeach()
  get_property(report GLOBAL PROPERTY TESSARA_UNITY_REPORT)
  list(JOIN report "; " report)
  message(STATUS "Unity batches (files compiled alone per target): ${report}")
endfunction()
