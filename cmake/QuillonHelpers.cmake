# Shared build settings for our own targets. Flags are set per target through project_options, never in
# the global CMAKE_CXX_FLAGS, so third-party code and generated sources are not held to our warnings.

add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_20)
target_compile_options(project_options INTERFACE -Wall -Wextra)
if(QUILLON_WERROR)
  target_compile_options(project_options INTERFACE -Werror)
endif()
target_compile_definitions(project_options INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
  # GCC 12's object-size warnings fire at -O3 inside inlined libstdc++ code (vector::insert,
  # char_traits::copy) on ranges it cannot prove non-negative; they are not errors in our code. Real
  # overflows are what the ASan and fuzz builds catch.
  target_compile_options(project_options INTERFACE -Wno-stringop-overflow -Wno-restrict -Wno-array-bounds
                                                   -Wno-stringop-overread)
endif()

if(QUILLON_SANITIZE)
  # Applied globally so that every object in one process (program, engine modules, tests) agrees.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QUILLON_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUILLON_FUZZ needs clang (configure with CC=clang CXX=clang++ or the fuzz preset)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

set(QUILLON_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests)
set(QUILLON_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests/data)

# quillon_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# A GoogleTest executable outside the portable bin/ folder, discovered into CTest. GUI tests run on the
# offscreen platform; every test finds its data through QUILLON_TEST_DATA_DIR.
function(quillon_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE project_options GTest::gtest GTest::gtest_main GTest::gmock ${ARG_LIBS})
  # tests/ holds what tests share (the temporary-folder sandbox, the process runner).
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QUILLON_TEST_DATA_DIR="${QUILLON_TEST_DATA_DIR}"
    QUILLON_BIN_DIR="${QUILLON_BIN_DIR}"
    QUILLON_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUILLON_TEST_BIN_DIR})
  set(labels unit)
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# quillon_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
function(quillon_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
