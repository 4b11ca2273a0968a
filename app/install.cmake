# Roadmind installed: the program and its manual page.
install(TARGETS roadmind RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Roadmind)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/roadmind.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT Roadmind)
