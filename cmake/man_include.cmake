# Writes a help2man include file: the output of PROGRAM ARGS (a ;-list) as section SECTION,
# followed by the file STATIC. Run as: cmake -DPROGRAM=.. -DARGS=.. -DSECTION=.. -DSTATIC=.. -DOUT=.. -P
set(text "")
if(SECTION)
  execute_process(COMMAND ${PROGRAM} ${ARGS} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGS} failed (${rc})")
  endif()
  # Plain text as roff: backslashes escaped, no line taken for a request.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(text "[${SECTION}]\n.nf\n${text}.fi\n\n")
endif()
file(READ ${STATIC} static)
file(WRITE ${OUT} "${text}${static}")
