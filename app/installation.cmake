# Roadmind installed: where it finds the files it ships with and writes its
# own, the install rules (program, shared files, desktop entry, icon, manual
# page), and a test of the installed program.  Included by CMakeLists.txt.
file(RELATIVE_PATH data_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/roadmind)
file(RELATIVE_PATH library_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})

add_library(roadmind_paths STATIC data_paths.cpp)
target_compile_definitions(roadmind_paths PRIVATE ROADMIND_INSTALLED_DATA_FROM_PROGRAM="${data_from_program}")
target_link_libraries(roadmind_paths PUBLIC roadmind_window)
target_link_libraries(roadmind PRIVATE roadmind_paths)
target_compile_definitions(roadmind_core PRIVATE ROADMIND_LIBRARY_FROM_PROGRAM="${library_from_program}")

set(roadmind_data ${CMAKE_INSTALL_DATADIR}/roadmind)
install(TARGETS roadmind RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Roadmind)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/cars DESTINATION ${roadmind_data} COMPONENT Roadmind)
# The shipped roads (app/road_shapes.cpp), drawn by tools/: names of their
# pictures in background_images.
set(ROADMIND_SHIPPED_ROADS demo circle s_bends hairpins chicane narrow figure_eight)
set(ROADMIND_SHIPPED_ROADS ${ROADMIND_SHIPPED_ROADS} PARENT_SCOPE)
list(TRANSFORM ROADMIND_SHIPPED_ROADS PREPEND ${CMAKE_BINARY_DIR}/bin/background_images/ OUTPUT_VARIABLE road_pictures)
list(TRANSFORM road_pictures APPEND .jpg)
install(FILES ${road_pictures} DESTINATION ${roadmind_data}/background_images COMPONENT Roadmind)
install(FILES ${CMAKE_BINARY_DIR}/bin/demo.brn DESTINATION ${roadmind_data} COMPONENT Roadmind)
install(FILES roadmind.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Roadmind)
install(FILES roadmind.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  COMPONENT Roadmind)
install(FILES roadmind.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Roadmind)

if(OCULON_TESTS)
  oculon_add_gtest(data_paths_test SOURCES data_paths_test.cpp LIBS roadmind_paths)

  # The installed program, from a prefix it cannot write, drives the
  # demonstration road.
  add_test(NAME roadmind_installed_drives_the_demonstration
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/installed_drive_test.sh ${OCULON_TEST_PREFIX}
            ${CMAKE_CURRENT_BINARY_DIR}/installed_drive_test)
  set_tests_properties(roadmind_installed_drives_the_demonstration PROPERTIES
    FIXTURES_REQUIRED installed_tree)
endif()
