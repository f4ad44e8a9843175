# Runs one example program on an input in a directory of its own and
# compares its two views with fcu's views of the same input, byte for byte.
# Arguments: -DEXAMPLE=program -DFCU=program -DINPUT=file -DRECT=L,R,T,B
#            -DSIZE=WxH (raw input) or empty -DDIR=working directory
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
set(FCU_SIZE_ARGS "")
if(SIZE)
  set(FCU_SIZE_ARGS --size ${SIZE})
endif()

execute_process(COMMAND ${EXAMPLE} ${INPUT} ${RECT} ${SIZE} WORKING_DIRECTORY ${DIR}
                RESULT_VARIABLE FCU_RC OUTPUT_VARIABLE FCU_OUT ERROR_VARIABLE FCU_ERR)
if(NOT FCU_RC EQUAL 0)
  message(FATAL_ERROR "${EXAMPLE} failed (${FCU_RC}): ${FCU_OUT}${FCU_ERR}")
endif()
message(STATUS "${FCU_OUT}")
if(FCU_ERR)
  message(FATAL_ERROR "${EXAMPLE} wrote to standard error: ${FCU_ERR}")
endif()

foreach(FCU_VIEW pano360 ptz)
  execute_process(COMMAND ${FCU} view ${INPUT} ${FCU_SIZE_ARGS} --rect ${RECT} --view ${FCU_VIEW}
                          --ptz 0.5,0.25 --zoom 1 --out-size 640x480 -o ${DIR}/${FCU_VIEW}-fcu.yuv
                  RESULT_VARIABLE FCU_RC ERROR_VARIABLE FCU_ERR)
  if(NOT FCU_RC EQUAL 0)
    message(FATAL_ERROR "fcu view --view ${FCU_VIEW} failed: ${FCU_ERR}")
  endif()
  file(SIZE ${DIR}/${FCU_VIEW}.yuv FCU_BYTES)
  if(FCU_BYTES EQUAL 0)
    message(FATAL_ERROR "${FCU_VIEW}.yuv is empty")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/${FCU_VIEW}.yuv ${DIR}/${FCU_VIEW}-fcu.yuv
                  RESULT_VARIABLE FCU_RC)
  if(NOT FCU_RC EQUAL 0)
    message(FATAL_ERROR "${FCU_VIEW}.yuv of ${EXAMPLE} differs from fcu's")
  endif()
endforeach()
