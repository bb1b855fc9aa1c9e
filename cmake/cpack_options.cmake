# Read by cpack for each generator: the Windows installer is named
# particles-VERSION-win32-setup.exe, beside particles-VERSION-win32.zip.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
