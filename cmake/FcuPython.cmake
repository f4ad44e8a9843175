# Finds what the qm_fcu Python package needs and adds python/, or says why
# it is left out. Without an explicit Python3_EXECUTABLE the interpreter is
# the first python3 on PATH that imports numpy, else the distribution's
# /usr/bin/python3 (where Debian's python3-numpy lives), else the first
# python3 on PATH (its tests then skip).
if(NOT DEFINED Python3_EXECUTABLE)
  find_program(FCU_PY_ON_PATH NAMES python3)
  set(FCU_PY_CHOICE "")
  foreach(candidate ${FCU_PY_ON_PATH} /usr/bin/python3)
    if(EXISTS ${candidate} AND NOT FCU_PY_CHOICE)
      execute_process(COMMAND ${candidate} -c "import numpy" RESULT_VARIABLE ret OUTPUT_QUIET ERROR_QUIET)
      if(ret EQUAL 0)
        set(FCU_PY_CHOICE ${candidate})
      endif()
    endif()
  endforeach()
  if(FCU_PY_CHOICE)
    set(Python3_EXECUTABLE ${FCU_PY_CHOICE})
  endif()
endif()

find_package(Python3 COMPONENTS Interpreter Development.Module)
if(Python3_FOUND)
  find_package(pybind11 2.6 CONFIG QUIET)
endif()
if(NOT Python3_FOUND OR NOT pybind11_FOUND)
  message(STATUS "qm_fcu Python package: off (needs Python 3 with its headers and pybind11; "
                 "Debian: python3-dev pybind11-dev)")
  return()
endif()
message(STATUS "qm_fcu Python package: on, for ${Python3_EXECUTABLE} (Python ${Python3_VERSION})")
add_subdirectory(python)
