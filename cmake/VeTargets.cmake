# ve_library(<name> SOURCES ... [DEPS ...])
#   A static library for one subsystem; headers are included from the
#   project root ("engine/CVeEngine.h").
function(ve_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# ve_engine_data(<target>)
#   Puts the engine's own shader folder (data/shaders) beside the target's
#   executable, kept up to date at build time: the engine finds it there
#   wherever it is started from, and the packer takes it from there.
function(ve_engine_data target)
  get_target_property(dir ${target} BINARY_DIR)
  file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${dir})
  string(MAKE_C_IDENTIFIER "ve_data_${rel}" copy_target)
  if(NOT TARGET ${copy_target})
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/shaders/*)
    set(outputs)
    foreach(f ${files})
      get_filename_component(n ${f} NAME)
      add_custom_command(OUTPUT ${dir}/shaders/${n}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${dir}/shaders/${n}
        DEPENDS ${f} VERBATIM)
      list(APPEND outputs ${dir}/shaders/${n})
    endforeach()
    add_custom_target(${copy_target} DEPENDS ${outputs})
  endif()
  add_dependencies(${target} ${copy_target})
endfunction()

# ve_test(<name> SOURCES ... [DEPS ...] [DISPLAY] [TIMEOUT s] [LABELS ...])
#   A GoogleTest executable registered with CTest. DISPLAY runs it under its
#   own private Xvfb (tools/with-xvfb.sh) so that tests needing a window pass
#   on a headless machine, however many run at once.
function(ve_test name)
  cmake_parse_arguments(A "DISPLAY" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} ve_testsupport GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    VE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VE_CORPUS_DIR="${VE_SHARED_DIR}/corpus"
    VE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(A_DISPLAY)
    ve_engine_data(${name})
    add_test(NAME ${name}
      COMMAND ${CMAKE_SOURCE_DIR}/tools/with-xvfb.sh $<TARGET_FILE:${name}>)
    set(labels display ${A_LABELS})
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(labels ${A_LABELS})
  endif()
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;VORN_NO_MESSAGE_BOXES=1")
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
  if(A_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
endfunction()
