# Runs at install time (see library/CMakeLists.txt): writes oculon.pc for
# the prefix being installed into.  Takes pc_template, pc_file, pc_libdir,
# pc_includedir and pc_version.
set(prefix "${CMAKE_INSTALL_PREFIX}")
foreach(kind libdir includedir)
  if(IS_ABSOLUTE "${pc_${kind}}")
    set(${kind} "${pc_${kind}}")
  else()
    set(${kind} "\${prefix}/${pc_${kind}}")
  endif()
endforeach()
configure_file("${pc_template}" "${pc_file}" @ONLY)
