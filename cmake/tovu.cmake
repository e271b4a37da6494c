# Build helpers shared by every module.

if(TOVU_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(TOVU_SANITIZE=1)
endif()

set(TOVU_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# TOVU_SKIP: folders (e.g. tools/soundgen) left out of a local build while they are mid-edit.
set(TOVU_SKIP "" CACHE STRING "Folders to leave out of the build")

# Adds every immediate subfolder of DIR that has a CMakeLists.txt, in name order.
function(tovu_add_subdirs dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if("${dir}/${child}" IN_LIST TOVU_SKIP)
      continue()
    endif()
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()

# engine_module(NAME [DEPS targets...]): static library engine_NAME from the folder's .cpp files.
function(engine_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  add_library(engine_${name} STATIC ${srcs})
  target_include_directories(engine_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(engine_${name} PRIVATE ${TOVU_WARNINGS})
  target_link_libraries(engine_${name} PUBLIC ${M_DEPS})
endfunction()

# tovu_test(NAME LIBS targets... [ENV VAR=VALUE...]): GoogleTest executable test_NAME from
# the folder's .cpp files, each test registered with ctest under the label NAME. ENV values
# are set by the test's own main (unless already set), so the binary also runs alone.
function(tovu_test name)
  cmake_parse_arguments(T "" "" "LIBS;ENV" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(env SDL_AUDIODRIVER=dummy ${T_ENV})
  set(env_source ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_env.cpp)
  file(CONFIGURE OUTPUT ${env_source}
       CONTENT "extern \"C\" const char* tovu_test_env() { return \"${env}\"; }\n")
  add_executable(test_${name} ${srcs} ${env_source} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
  target_compile_options(test_${name} PRIVATE ${TOVU_WARNINGS})
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  target_compile_definitions(test_${name} PRIVATE
    TOVU_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TOVU_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
endfunction()
