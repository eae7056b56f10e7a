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

# fenwix_library(<target> LAYER <layer> SOURCES ... [LINK ...] [PRIVATE_LINK ...])
# Includes are written from the repository root: #include "platform/registry/Registry.h".
function(fenwix_library target)
  cmake_parse_arguments(FX "" "LAYER" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  add_library(${target} STATIC ${FX_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${FX_LINK} PRIVATE ${FX_PRIVATE_LINK})
  fenwix_precompile(${target} FALSE)
  if(FX_LAYER)
    set_property(GLOBAL APPEND PROPERTY FENWIX_LAYER_${FX_LAYER} ${target})
  endif()
endfunction()

# The standard library and GoogleTest headers that nearly every file includes, parsed
# once per target (FENWIX_PCH=OFF turns it off).
option(FENWIX_PCH "Precompile the common headers" ON)
function(fenwix_precompile target withTest)
  if(NOT FENWIX_PCH)
    return()
  endif()
  set(_headers <algorithm> <cstdint> <functional> <map> <memory> <optional> <span> <string>
               <vector>)
  if(withTest)
    list(APPEND _headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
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

# fenwix_program(<target> SOURCES ... [LINK ...] [DESCRIPTION text]): an executable in build/bin.
function(fenwix_program target)
  cmake_parse_arguments(FX "" "DESCRIPTION;PRODUCT" "SOURCES;LINK" ${ARGN})
  add_executable(${target} ${FX_SOURCES})
  target_link_libraries(${target} PRIVATE ${FX_LINK})
  fenwix_version_record(${target} PRODUCT "${FX_PRODUCT}" DESCRIPTION "${FX_DESCRIPTION}")
endfunction()

# fenwix_test(<target> SOURCES ... [LINK ...] [GUI] [TSAN] [TIMEOUT s])
# One GoogleTest binary; every test runs in a fresh private FENWIX_HOME/FENWIX_MACHINE.
# GUI tests get a QApplication on the offscreen platform. TSAN marks threaded tests
# that scripts/test also runs in a ThreadSanitizer build (label "tsan", target fenwix_tsan_tests).
function(fenwix_test target)
  cmake_parse_arguments(FX "GUI;TSAN" "TIMEOUT" "SOURCES;LINK" ${ARGN})
  if(NOT FX_TIMEOUT)
    set(FX_TIMEOUT 120)
  endif()
  add_executable(${target} ${FX_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  if(FX_GUI)
    target_link_libraries(${target} PRIVATE fenwix_testsupport_gui ${FX_LINK})
  else()
    target_link_libraries(${target} PRIVATE fenwix_testsupport ${FX_LINK})
  endif()
  fenwix_version_record(${target} DESCRIPTION "${target} test")
  fenwix_precompile(${target} TRUE)
  set(_labels unit)
  if(FX_TSAN)
    set(_labels tsan)
    if(NOT TARGET fenwix_tsan_tests)
      add_custom_target(fenwix_tsan_tests)
    endif()
    add_dependencies(fenwix_tsan_tests ${target})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${FX_TIMEOUT} LABELS ${_labels} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# fenwix_benchmark(<target> SOURCES ... [LINK ...]): a Google Benchmark binary in build/bench.
function(fenwix_benchmark target)
  cmake_parse_arguments(FX "" "" "SOURCES;LINK" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${target} ${FX_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  target_link_libraries(${target} PRIVATE benchmark::benchmark ${FX_LINK})
endfunction()
