# Build helpers shared by every module.
#
# A layer folder (platform/, foundation/, ...) calls fenwix_add_subdirs() and each
# module below it declares one static library with fenwix_library(), which also joins
# the layer's aggregate target (fenwix_platform, fenwix_foundation, ...).

# Adds every immediate subfolder that has a CMakeLists.txt, in name order.
macro(fenwix_add_subdirs)
  file(GLOB _fx_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _fx_children)
  foreach(_fx_child ${_fx_children})
    get_filename_component(_fx_dir ${_fx_child} DIRECTORY)
    add_subdirectory(${_fx_dir})
  endforeach()
endmacro()

# Unity builds: the sources of each library, program and test target are compiled a
# batch at a time as one file, so the Qt, standard and GoogleTest headers are parsed
# and instantiated once per batch instead of once per file (most of a sanitizer build's
# time). The files of one target then share a translation unit: names at file scope,
# in anonymous namespaces too, must differ between them. A target that cannot be built
# that way opts out with NO_UNITY in its fenwix_library(), fenwix_program() or
# fenwix_test() call; a single file with
#   set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# FENWIX_UNITY=OFF builds every file on its own (handy to find a missing include).
option(FENWIX_UNITY "Compile each target's sources in batches (unity build)" ON)
set(FENWIX_UNITY_BATCH 12 CACHE STRING "Sources per unity batch")
function(fenwix_unity target noUnity)
  if(FENWIX_UNITY AND NOT noUnity)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${FENWIX_UNITY_BATCH})
    # A batch includes its sources, so GCC takes a test fixture in an anonymous
    # namespace for one declared in a header and warns about its TEST_F classes.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Runs moc only for targets that have a class for it: the moc step of a target costs a
# compiler run even when it finds nothing. Like AUTOMOC itself it looks at the listed
# files and at the header beside each source. A file that gains its first Q_OBJECT needs
# CMake to run again (touch the CMakeLists.txt).
function(fenwix_automoc target)
  set(_files)
  foreach(_src ${ARGN})
    get_filename_component(_abs ${_src} ABSOLUTE)
    list(APPEND _files ${_abs})
    if(_abs MATCHES "\\.(cpp|cc|cxx)$")
      string(REGEX REPLACE "\\.[^./]+$" "" _base ${_abs})
      list(APPEND _files ${_base}.h ${_base}_p.h ${_base}.hpp)
    endif()
  endforeach()
  foreach(_file ${_files})
    if(EXISTS ${_file} AND _file MATCHES "\\.(h|hpp|cpp|cc|cxx)$")
      file(STRINGS ${_file} _hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(_hits)
        return()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# fenwix_library(<target> LAYER <layer> SOURCES ... [LINK ...] [PRIVATE_LINK ...] [NO_UNITY])
# Includes are written from the repository root: #include "platform/registry/Registry.h".
function(fenwix_library target)
  cmake_parse_arguments(FX "NO_UNITY" "LAYER" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  add_library(${target} STATIC ${FX_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${FX_LINK} PRIVATE ${FX_PRIVATE_LINK})
  fenwix_precompile(${target} FALSE)
  fenwix_unity(${target} "${FX_NO_UNITY}")
  fenwix_automoc(${target} ${FX_SOURCES})
  if(FX_LAYER)
    set_property(GLOBAL APPEND PROPERTY FENWIX_LAYER_${FX_LAYER} ${target})
  endif()
endfunction()

# The standard library (and for tests GoogleTest) headers that nearly every file
# includes, precompiled once for all libraries and once for all tests instead of once
# per target (FENWIX_PCH=OFF turns it off).
option(FENWIX_PCH "Precompile the common headers" ON)
if(FENWIX_PCH)
  set(_fx_pch_headers <algorithm> <cstdint> <functional> <map> <memory> <optional> <span>
                      <string> <vector>)
  add_library(fenwix_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/Empty.cpp)
  target_precompile_headers(fenwix_pch PRIVATE ${_fx_pch_headers})
  add_library(fenwix_pch_test OBJECT ${CMAKE_CURRENT_LIST_DIR}/Empty.cpp)
  set_target_properties(fenwix_pch fenwix_pch_test PROPERTIES AUTOMOC OFF)
  target_link_libraries(fenwix_pch_test PRIVATE GTest::gtest)
  target_precompile_headers(fenwix_pch_test PRIVATE ${_fx_pch_headers} <gtest/gtest.h>)
endif()
function(fenwix_precompile target withTest)
  if(NOT FENWIX_PCH)
    return()
  endif()
  # The moc file is most often empty, and otherwise includes what it needs: loading the
  # precompiled headers for it costs more than it saves.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if(withTest)
    target_precompile_headers(${target} REUSE_FROM fenwix_pch_test)
  else()
    target_precompile_headers(${target} REUSE_FROM fenwix_pch)
  endif()
endfunction()

# Makes the aggregate INTERFACE target of a layer from the libraries its modules declared.
function(fenwix_layer_target layer)
  get_property(_libs GLOBAL PROPERTY FENWIX_LAYER_${layer})
  add_library(fenwix_${layer} INTERFACE)
  target_link_libraries(fenwix_${layer} INTERFACE ${_libs})
endfunction()

# Embeds the version record that other processes read from the binary file.
# fenwix_version_record(<target> PRODUCT <name> DESCRIPTION <text> [INTERNAL <name>])
function(fenwix_version_record target)
  cmake_parse_arguments(FX "" "PRODUCT;DESCRIPTION;INTERNAL" "" ${ARGN})
  if(NOT FX_PRODUCT)
    set(FX_PRODUCT "Fenwix")
  endif()
  if(NOT FX_DESCRIPTION)
    set(FX_DESCRIPTION "${target}")
  endif()
  if(NOT FX_INTERNAL)
    set(FX_INTERNAL "${target}")
  endif()
  set(FX_FILE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${FENWIX_BUILD_NUMBER}")
  set(FX_COMPANY "Qel")
  set(FX_TARGET "${target}")
  set(_out ${PROJECT_BINARY_DIR}/generated/version/${target}_version.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionRecord.cpp.in ${_out} @ONLY)
  target_sources(${target} PRIVATE ${_out})
endfunction()

# fenwix_program(<target> SOURCES ... [LINK ...] [DESCRIPTION text] [NO_UNITY]): an executable in build/bin.
function(fenwix_program target)
  cmake_parse_arguments(FX "NO_UNITY" "DESCRIPTION;PRODUCT" "SOURCES;LINK" ${ARGN})
  add_executable(${target} ${FX_SOURCES})
  target_link_libraries(${target} PRIVATE ${FX_LINK})
  fenwix_unity(${target} "${FX_NO_UNITY}")
  fenwix_automoc(${target} ${FX_SOURCES})
  fenwix_version_record(${target} PRODUCT "${FX_PRODUCT}" DESCRIPTION "${FX_DESCRIPTION}")
endfunction()

# fenwix_program_module(<target> ENTRY <name> SOURCES ... [LINK ...] [NO_UNITY]): a program's
# own shared module, the file <target>.so in build/bin beside the program, which loads it
# from there when it needs what the module holds (its window). The module carries its own
# copy of every static library it links and exports its entry point <name> alone, so it
# binds to nothing in the program; it names every library it uses and no other.
function(fenwix_program_module target)
  cmake_parse_arguments(FX "NO_UNITY" "ENTRY" "SOURCES;LINK" ${ARGN})
  add_library(${target} MODULE ${FX_SOURCES})
  target_link_libraries(${target} PRIVATE ${FX_LINK})
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin
                                             CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set(_exports ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(WRITE ${_exports} "{ global: ${FX_ENTRY}; local: *; };\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${_exports} -Wl,--exclude-libs,ALL -Wl,--no-undefined
                      -Wl,--as-needed)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_exports})
  fenwix_unity(${target} "${FX_NO_UNITY}")
  fenwix_automoc(${target} ${FX_SOURCES})
endfunction()

# fenwix_test(<target> SOURCES ... [LINK ...] [GUI] [TSAN] [LONG] [TIMEOUT s] [NO_UNITY])
# GoogleTest cases; every test runs in a fresh private FENWIX_HOME/FENWIX_MACHINE.
# GUI tests get a QApplication on the offscreen platform. TSAN marks threaded tests
# that scripts/test also runs in a ThreadSanitizer build (label "tsan", target fenwix_tsan_tests).
# LONG marks tests that take many minutes or gigabytes (label "long"): scripts/test
# leaves them out unless FENWIX_LONG_TESTS=1.
#
# <target> is an object library (a CMakeLists may add definitions or dependencies to it).
# All calls of one module (the folder above tests/) of one kind (plain, GUI, TSAN) are
# linked into one executable, test_<module>[_gui][_tsan][_long], made when the module's folder
# is done: the static libraries are linked once per module, not once per call. Modules
# stay apart because their test helpers are not written to share a program.
function(fenwix_test target)
  cmake_parse_arguments(FX "GUI;TSAN;LONG;NO_UNITY" "TIMEOUT" "SOURCES;LINK" ${ARGN})
  if(NOT FX_TIMEOUT)
    set(FX_TIMEOUT 120)
  endif()
  set(_moduleDir ${CMAKE_CURRENT_SOURCE_DIR})
  if(_moduleDir MATCHES "/tests$")
    get_directory_property(_parent PARENT_DIRECTORY)
    get_filename_component(_up ${_moduleDir} DIRECTORY)
    if(_parent STREQUAL _up)
      set(_moduleDir ${_up})
    endif()
  endif()
  file(RELATIVE_PATH _module ${PROJECT_SOURCE_DIR} ${_moduleDir})
  string(REPLACE "/" "_" _group "test_${_module}")
  if(FX_GUI)
    string(APPEND _group "_gui")
  endif()
  if(FX_TSAN)
    string(APPEND _group "_tsan")
  endif()
  if(FX_LONG)
    string(APPEND _group "_long")
  endif()

  # A helper source shared by two calls of one group is compiled once.
  get_property(_seen GLOBAL PROPERTY FENWIX_TEST_SOURCES_${_group})
  set(_sources)
  foreach(_src ${FX_SOURCES})
    get_filename_component(_abs ${_src} ABSOLUTE)
    if(NOT _abs IN_LIST _seen)
      list(APPEND _sources ${_abs})
      set_property(GLOBAL APPEND PROPERTY FENWIX_TEST_SOURCES_${_group} ${_abs})
    endif()
  endforeach()

  add_library(${target} OBJECT ${_sources})
  if(FX_GUI)
    target_link_libraries(${target} PUBLIC fenwix_testsupport_gui ${FX_LINK})
  else()
    target_link_libraries(${target} PUBLIC fenwix_testsupport ${FX_LINK})
  endif()
  fenwix_precompile(${target} TRUE)
  fenwix_unity(${target} "${FX_NO_UNITY}")
  fenwix_automoc(${target} ${_sources})

  get_property(_made GLOBAL PROPERTY FENWIX_TEST_MADE_${_group})
  if(_made)
    message(FATAL_ERROR "${target}: the test program ${_group} was already made")
  endif()
  get_property(_known GLOBAL PROPERTY FENWIX_TEST_DIR_${_group} SET)
  if(NOT _known)
    set_property(GLOBAL PROPERTY FENWIX_TEST_DIR_${_group} ${CMAKE_CURRENT_BINARY_DIR})
    set_property(GLOBAL PROPERTY FENWIX_TEST_TSAN_${_group} ${FX_TSAN})
    set_property(GLOBAL PROPERTY FENWIX_TEST_LONG_${_group} ${FX_LONG})
    set_property(GLOBAL PROPERTY FENWIX_TEST_TIMEOUT_${_group} ${FX_TIMEOUT})
    # EVAL: a deferred call's arguments are otherwise read when it runs.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${_moduleDir}]] CALL fenwix_make_test_program [[${_group}]])")
  endif()
  set_property(GLOBAL APPEND PROPERTY FENWIX_TEST_PARTS_${_group} ${target})
  # A group's time-out per test case is the largest any of its calls asked for.
  get_property(_timeout GLOBAL PROPERTY FENWIX_TEST_TIMEOUT_${_group})
  if(FX_TIMEOUT GREATER _timeout)
    set_property(GLOBAL PROPERTY FENWIX_TEST_TIMEOUT_${_group} ${FX_TIMEOUT})
  endif()
endfunction()

# Makes one test executable from the calls that fenwix_test() collected for it.
function(fenwix_make_test_program group)
  set_property(GLOBAL PROPERTY FENWIX_TEST_MADE_${group} TRUE)
  get_property(_parts GLOBAL PROPERTY FENWIX_TEST_PARTS_${group})
  get_property(_dir GLOBAL PROPERTY FENWIX_TEST_DIR_${group})
  get_property(_tsan GLOBAL PROPERTY FENWIX_TEST_TSAN_${group})
  get_property(_long GLOBAL PROPERTY FENWIX_TEST_LONG_${group})
  get_property(_timeout GLOBAL PROPERTY FENWIX_TEST_TIMEOUT_${group})
  add_executable(${group})
  set_target_properties(${group} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests
                                            AUTOMOC OFF)
  target_link_libraries(${group} PRIVATE ${_parts})
  fenwix_version_record(${group} DESCRIPTION "${group}")
  set(_labels unit)
  if(_tsan)
    set(_labels tsan)
    if(NOT TARGET fenwix_tsan_tests)
      add_custom_target(fenwix_tsan_tests)
    endif()
    add_dependencies(fenwix_tsan_tests ${group})
  endif()
  # One label: a list would be read as further property names.
  if(_long)
    set(_labels long)
  endif()
  gtest_discover_tests(${group}
    WORKING_DIRECTORY ${_dir}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${_timeout} LABELS ${_labels} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# fenwix_benchmark(<target> SOURCES ... [LINK ...]): a Google Benchmark binary in build/bench.
function(fenwix_benchmark target)
  cmake_parse_arguments(FX "" "" "SOURCES;LINK" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${target} ${FX_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  target_link_libraries(${target} PRIVATE benchmark::benchmark ${FX_LINK})
endfunction()
