# The manual: Markdown in docs/ becomes HTML pages and a Qt Help file set at build time
# (scripts/make_help.py, then qhelpgenerator), placed in bin/help beside the executables and
# installed in the share folder. Without docs/SUMMARY.md (a source tree without the manual's text)
# the small test manual in tests/fixtures/help stands in, so the help code builds and runs.
set(KORVO_MANUAL_SOURCE ${PROJECT_SOURCE_DIR}/docs)
if(NOT EXISTS ${KORVO_MANUAL_SOURCE}/SUMMARY.md)
  set(KORVO_MANUAL_SOURCE ${PROJECT_SOURCE_DIR}/tests/fixtures/help)
  message(STATUS "Manual: docs/SUMMARY.md not found, building the test manual instead")
endif()

# python3-markdown is a Debian package: prefer the system interpreter over other python3s on PATH.
find_program(KORVO_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(KORVO_PATH_PYTHON python3)
set(KORVO_PYTHON "")
foreach(py ${KORVO_SYSTEM_PYTHON} ${KORVO_PATH_PYTHON})
  execute_process(COMMAND ${py} -c "import markdown" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(KORVO_PYTHON ${py})
    break()
  endif()
endforeach()
find_program(KORVO_QHELPGENERATOR qhelpgenerator
  HINTS /usr/lib/qt6/libexec /usr/lib/qt6/bin ${QT6_INSTALL_PREFIX}/libexec)

if(NOT KORVO_PYTHON OR NOT KORVO_QHELPGENERATOR)
  message(STATUS "Manual not built (needs python3-markdown and qhelpgenerator from qt6-documentation-tools)")
else()
  # docs/ is watched even while the test manual stands in, so the real one is taken up when it arrives.
  file(GLOB_RECURSE KORVO_MANUAL_FILES CONFIGURE_DEPENDS ${KORVO_MANUAL_SOURCE}/* ${PROJECT_SOURCE_DIR}/docs/*)
  set(KORVO_MANUAL_WORK ${CMAKE_BINARY_DIR}/manual)
  set(KORVO_HELP_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help)
  add_custom_command(
    OUTPUT ${KORVO_HELP_DIR}/korvo.qch ${KORVO_HELP_DIR}/korvo.qhc ${KORVO_HELP_DIR}/html/index.html
    COMMAND ${KORVO_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/make_help.py --docs ${KORVO_MANUAL_SOURCE}
            --out ${KORVO_MANUAL_WORK} --version ${PROJECT_VERSION}
    COMMAND ${KORVO_QHELPGENERATOR} -s ${KORVO_MANUAL_WORK}/korvo.qhcp -o ${KORVO_MANUAL_WORK}/korvo.qhc
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KORVO_HELP_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVO_HELP_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${KORVO_MANUAL_WORK}/korvo.qch ${KORVO_MANUAL_WORK}/korvo.qhc ${KORVO_HELP_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${KORVO_MANUAL_WORK}/html ${KORVO_HELP_DIR}/html
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make_help.py ${KORVO_MANUAL_FILES}
    COMMENT "Building the manual from ${KORVO_MANUAL_SOURCE}"
    VERBATIM)
  add_custom_target(korvo_manual ALL DEPENDS ${KORVO_HELP_DIR}/korvo.qch)

  install(FILES ${KORVO_HELP_DIR}/korvo.qch ${KORVO_HELP_DIR}/korvo.qhc DESTINATION ${KORVO_DATA_SUBDIR}/help)
  install(DIRECTORY ${KORVO_HELP_DIR}/html DESTINATION ${KORVO_DATA_SUBDIR}/help)
endif()
