# The exercises shipped with the plants: the picture script draws the same bytes on every
# run (and what is committed in data/DATA is its output), and every wrong solution kept in
# tests/fixtures/exercises/<plant>/ fails the scenario file of examples/<plant>/ by behaviour,
# not by a compile or file error. (The reference solutions passing their scenario files are
# tested with all example scenario files.)
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME vis_pictures_byte_stable
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/make_vis_pictures.py --check)
endif()

if(TARGET korvo-cli)
  file(GLOB KORVO_WRONG_SOLUTIONS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/exercises/*/*.plp)
  foreach(wrong IN LISTS KORVO_WRONG_SOLUTIONS)
    get_filename_component(variant ${wrong} NAME_WE)
    get_filename_component(plant ${wrong} DIRECTORY)
    get_filename_component(plant ${plant} NAME)
    set(name exercise_${plant}_catches_${variant})
    add_test(NAME ${name}
             COMMAND korvo-cli test --project ${wrong} ${PROJECT_SOURCE_DIR}/examples/${plant}/${plant}.test.toml)
    set_tests_properties(${name} PROPERTIES
      PASS_REGULAR_EXPRESSION "(^|\n)FAIL [^\n]*: (at|within|never|always) [^\n]*\n.*\n[0-9]+ passed, [1-9][0-9]* failed\n"
      FAIL_REGULAR_EXPRESSION "compile error|run-time error|not found")
  endforeach()
endif()
