# Manual pages korvo(1) and korvo-cli(1), made by help2man from the programs' --help and
# --version at build time (so they never disagree with them), with the extra sections of
# data/man/*.h2m, compressed and installed.
find_program(KORVO_HELP2MAN help2man)
find_program(KORVO_GZIP gzip)
if(NOT KORVO_HELP2MAN OR NOT KORVO_GZIP)
  message(STATUS "Manual pages not built (needs help2man and gzip)")
else()
  set(KORVO_MAN_DIR ${CMAKE_BINARY_DIR}/man)
  file(MAKE_DIRECTORY ${KORVO_MAN_DIR})
  set(KORVO_MAN_PAGES)
  # korvo_man_page(target description [SECTION title ARGS args...])
  function(korvo_man_page target description)
    cmake_parse_arguments(M "" "SECTION" "ARGS" ${ARGN})
    set(include ${KORVO_MAN_DIR}/${target}.h2m)
    set(page ${KORVO_MAN_DIR}/${target}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> "-DARGS=${M_ARGS}" "-DSECTION=${M_SECTION}"
              -DSTATIC=${PROJECT_SOURCE_DIR}/data/man/${target}.h2m -DOUT=${include}
              -P ${PROJECT_SOURCE_DIR}/cmake/man_include.cmake
      COMMAND ${KORVO_HELP2MAN} --no-info --no-discard-stderr --name ${description} --include ${include}
              --output ${page} $<TARGET_FILE:${target}>
      COMMAND ${KORVO_GZIP} -9nf ${page}
      DEPENDS ${target} ${PROJECT_SOURCE_DIR}/data/man/${target}.h2m ${PROJECT_SOURCE_DIR}/cmake/man_include.cmake
      COMMENT "Manual page ${target}(1)"
      VERBATIM)
    set(KORVO_MAN_PAGES ${KORVO_MAN_PAGES} ${page}.gz PARENT_SCOPE)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endfunction()

  if(TARGET korvo-cli)
    korvo_man_page(korvo-cli "compile and run IEC 61131-3 Instruction List programs on a soft PLC"
      SECTION "RUN OPTIONS" ARGS run --help)
  endif()
  if(TARGET korvo)
    korvo_man_page(korvo "development environment and soft PLC simulator for IEC 61131-3 Instruction List")
  endif()
  add_custom_target(korvo_man_pages ALL DEPENDS ${KORVO_MAN_PAGES})
endif()
