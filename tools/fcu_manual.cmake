# Writes fcu's help text (fcu --help and fcu SUBCOMMAND --help, one after the
# other) and a manual page that shows the same text.
# Arguments: -DFCU=program -DHELP=text file -DMAN=manual page -DVERSION=x.y.z
set(FCU_SUBCOMMANDS view outline point info gallery)

set(FCU_TEXT "")
foreach(FCU_CMD "" ${FCU_SUBCOMMANDS})
  if(FCU_CMD STREQUAL "")
    execute_process(COMMAND ${FCU} --help OUTPUT_VARIABLE FCU_OUT RESULT_VARIABLE FCU_RC)
    set(FCU_TITLE "fcu")
  else()
    execute_process(COMMAND ${FCU} ${FCU_CMD} --help OUTPUT_VARIABLE FCU_OUT RESULT_VARIABLE FCU_RC)
    set(FCU_TITLE "fcu ${FCU_CMD}")
  endif()
  if(NOT FCU_RC EQUAL 0)
    message(FATAL_ERROR "${FCU_TITLE} --help failed: ${FCU_RC}")
  endif()
  string(APPEND FCU_TEXT "${FCU_TITLE} --help\n\n${FCU_OUT}\n")
endforeach()
file(WRITE ${HELP} "${FCU_TEXT}")

# roff: backslashes doubled, and a line that starts with a dot or a quote
# is protected by a zero-width character so that it is not read as a request.
string(REPLACE "\\" "\\\\" FCU_ROFF "${FCU_TEXT}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" FCU_ROFF "${FCU_ROFF}")
file(WRITE ${MAN} ".TH FCU 1 \"\" \"fcu ${VERSION}\" \"User Commands\"
.SH NAME
fcu \\- fisheye correction of images and videos with the qm_algo_fcu library
.SH SYNOPSIS
.B fcu
\\fISUBCOMMAND\\fR [\\fIOPTIONS\\fR] [\\fIINPUT\\fR]
.SH DESCRIPTION
.nf
${FCU_ROFF}.fi
")
