# `cmake --install` of a Windows build: the DLLs and sealtool.exe in bin/,
# each DLL's import library (NAME.dll.a) in lib/, the public headers in
# include/sealkit, as a Windows program's installer would take them. The
# pkg-config files, CMake packages and the Debian package are Linux's.
foreach(entry ${sealkit_libraries})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 1 target)
  list(GET fields 2 header)
  if(TARGET ${target})
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sealkit)
  endif()
endforeach()
install(TARGETS sealtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sealkit)
# What the static links put inside the DLLs and sealtool.exe, and its licences.
install(FILES third_party_windows.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sealkit
        RENAME THIRD-PARTY.txt)
