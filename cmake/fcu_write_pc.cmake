# Writes qm_algo_fcu.pc for the prefix of the install that runs this script.
# Relative install directories are given relative to ${prefix}, absolute ones
# (a packager's choice) are kept as they are.
set(FCU_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(FCU_DIR LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${FCU_PC_${FCU_DIR}}")
    set(FCU_PC_${FCU_DIR}_FULL "${FCU_PC_${FCU_DIR}}")
  else()
    set(FCU_PC_${FCU_DIR}_FULL "\${prefix}/${FCU_PC_${FCU_DIR}}")
  endif()
endforeach()
configure_file("${FCU_PC_TEMPLATE}" "${FCU_PC_FILE}" @ONLY)
