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
#   executable as "shaders", kept up to date at build time (target
#   <target>_engine_data): the engine finds it there wherever the program is
#   started from, and the packer takes it from there.
function(ve_engine_data target)
  get_target_property(dir ${target} BINARY_DIR)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/shaders/*)
  set(outputs)
  foreach(f ${files})
    get_filename_component(n ${f} NAME)
    add_custom_command(OUTPUT ${dir}/shaders/${n}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${dir}/shaders/${n}
      DEPENDS ${f} VERBATIM)
    list(APPEND outputs ${dir}/shaders/${n})
  endforeach()
  add_custom_target(${target}_engine_data DEPENDS ${outputs})
  add_dependencies(${target} ${target}_engine_data)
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
    # Tests that bring the engine up take its shaders from beside the
    # program the build makes.
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/EngineProgramFolder.cpp)
    target_link_libraries(${name} PRIVATE ve_fs)
    target_compile_definitions(${name} PRIVATE VE_PROGRAM_FOLDER="$<TARGET_FILE_DIR:vorn>/")
    add_dependencies(${name} vorn_engine_data)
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
