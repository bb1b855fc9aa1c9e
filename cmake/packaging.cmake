# What `cmake --install` puts where, and the packages CPack makes of it:
# on Linux a Debian package with the program, its desktop entry, icons,
# AppStream metainfo, manual page and screensaver files; for Windows a zip
# of the .exe and the .scr with a short text file and the licence, and an
# installer of the same; for the web a zip of the page's folder. Included at the end of the top-level CMakeLists.txt.

set(PARTICLES_APP_ID org.example.particles)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)

set(CPACK_PACKAGE_NAME particles)
set(CPACK_PACKAGE_VENDOR "Virudarazed")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "swarm of glowing particles in the middle of the screen")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://particles.example.org")
set(CPACK_PACKAGE_CONTACT "Virudarazed <particles@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

# The web zip: the page's folder (index.html, its script, its wasm, its
# style, and the wasm as a script for the page opened as a file) with a
# short README.txt and the licence.
if(EMSCRIPTEN)
  if(NOT TARGET particles_web)
    return()
  endif()
  configure_file(${packaging_dir}/README-web.txt.in ${CMAKE_BINARY_DIR}/README-web.txt @ONLY)
  install(FILES ${PARTICLES_WEB_OUTPUT}/index.html ${PARTICLES_WEB_OUTPUT}/style.css ${PARTICLES_WEB_OUTPUT}/particles.js
                ${PARTICLES_WEB_OUTPUT}/particles.wasm ${PARTICLES_WEB_OUTPUT}/particles-wasm.js DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/README-web.txt DESTINATION . RENAME README.txt)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME web)
  include(CPack)
  return()
endif()

if(WIN32)
  if(NOT TARGET particles)
    return()
  endif()
  # The version resource rides along with the dialog template and the icon.
  target_sources(particles PRIVATE ${PROJECT_SOURCE_DIR}/resources/version.rc)
  target_include_directories(particles PRIVATE ${PARTICLES_GENERATED_DIR})

  # The zip: particles.exe, the same file as particles.scr for the
  # screensaver, a short README.txt and the licence as LICENSE.txt, both
  # with Windows line ends.
  configure_file(${packaging_dir}/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE DOS)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE DOS)
  install(TARGETS particles RUNTIME DESTINATION .)
  # Copied from the installed (and, for CPack, stripped) program, so that the
  # two stay the same bytes.
  install(CODE "file(COPY_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/particles.exe\"
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/particles.scr\")")
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
  set(CPACK_SYSTEM_NAME win32)

  # The installer (NSIS, run here by Debian's makensis): the same files
  # under Program Files, a Start-menu entry for the program, the screensaver
  # also in the system folder, where the Screen Saver settings list it, and
  # an uninstaller registered with Add/Remove Programs that takes all of it
  # away again. Its file name ends in "-setup" (cmake/cpack_options.cmake).
  find_program(MAKENSIS_PROGRAM makensis)
  set(CPACK_GENERATOR ZIP)
  if(MAKENSIS_PROGRAM)
    list(APPEND CPACK_GENERATOR NSIS)
  endif()
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY particles)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY particles)
  set(CPACK_PACKAGE_EXECUTABLES particles "Virudarazed's Particles")
  # The program lies at the top of the install folder, not in bin\ where
  # CPack points the Start-menu entry unless told otherwise.
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  # The licence page shows the same text before anything is installed.
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt)
  set(CPACK_NSIS_DISPLAY_NAME "Virudarazed's Particles")
  set(CPACK_NSIS_PACKAGE_NAME "Virudarazed's Particles")
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/caticon.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/caticon.ico)
  set(CPACK_NSIS_INSTALLED_ICON_NAME particles.exe)
  set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "CopyFiles /SILENT '$INSTDIR\\\\particles.scr' '$SYSDIR'")
  # A program file in use cannot be removed: the uninstaller says which, and
  # leaves everything in place unless the user closes it and retries (run
  # silently, it stops with an error status, nothing removed).
  # Then it also takes away what the screensaver wrote for the user
  # who runs it (nothing when %APPDATA% is unset): its settings file, the
  # temporary files that a save cut short left beside it (particles.ini.PID.tmp,
  # and particles.ini.new of earlier versions), then the folder, but only
  # when nothing else is in it: the user's own files stay. A file that is in
  # use and so stays is named in a message box, which a silent uninstall
  # answers at once (/SD). Written as a bracket argument: CPack writes the
  # value into CPackConfig.cmake as a quoted string, which reads each \\ as
  # one backslash.
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [[particles_check_running:
  StrCpy $1 ''
  ClearErrors
  IfFileExists '$INSTDIR\\particles.exe' 0 particles_check_scr
  FileOpen $2 '$INSTDIR\\particles.exe' a
  IfErrors 0 +3
    StrCpy $1 '$1$\\r$\\n$INSTDIR\\particles.exe'
    Goto particles_check_scr
  FileClose $2
  particles_check_scr:
  ClearErrors
  IfFileExists '$SYSDIR\\particles.scr' 0 particles_check_done
  FileOpen $2 '$SYSDIR\\particles.scr' a
  IfErrors 0 +3
    StrCpy $1 '$1$\\r$\\n$SYSDIR\\particles.scr'
    Goto particles_check_done
  FileClose $2
  particles_check_done:
  StrCmp $1 '' particles_not_running
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION `Virudarazed's Particles is running from:$1$\\r$\\n$\\r$\\nClose it, then choose Retry. Cancel leaves it installed.` /SD IDCANCEL IDRETRY particles_check_running
  Abort
  particles_not_running:
  Delete '$SYSDIR\\particles.scr'
  ReadEnvStr $0 APPDATA
  StrCmp $0 '' particles_settings_done
  StrCpy $1 ''
  Delete '$0\\particles\\particles.ini'
  IfFileExists '$0\\particles\\particles.ini' 0 +2
    StrCpy $1 '$1$\\r$\\n$0\\particles\\particles.ini'
  Delete '$0\\particles\\particles.ini.new'
  IfFileExists '$0\\particles\\particles.ini.new' 0 +2
    StrCpy $1 '$1$\\r$\\n$0\\particles\\particles.ini.new'
  FindFirst $2 $3 '$0\\particles\\particles.ini.*.tmp'
  particles_temp_next:
    StrCmp $3 '' particles_temp_done
    Delete '$0\\particles\\$3'
    IfFileExists '$0\\particles\\$3' 0 +2
      StrCpy $1 '$1$\\r$\\n$0\\particles\\$3'
    FindNext $2 $3
    Goto particles_temp_next
  particles_temp_done:
  FindClose $2
  RMDir '$0\\particles'
  StrCmp $1 '' particles_settings_done
  MessageBox MB_OK|MB_ICONEXCLAMATION `These settings files are in use and were not removed. Close the program that has them open, then delete them:$1` /SD IDOK
  particles_settings_done:]])
  include(CPack)
  return()
endif()

if(NOT TARGET particles)
  return()
endif()
# Relocations read-only before the program starts, as in Debian's packages.
target_link_options(particles PRIVATE -Wl,-z,relro -Wl,-z,now)

include(GNUInstallDirs)
# Directories made by the install are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Files configured with the version, and the manual page compressed as
# Debian expects it (gzip -n: no name or time stamp, so the bytes repeat).
configure_file(${packaging_dir}/${PARTICLES_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${PARTICLES_APP_ID}.metainfo.xml @ONLY)
# The manual page and the screensaver's settings list the options as the
# option table has them: particles-options (tools/) writes the page's list
# into the configured page, and the settings whole. The screensaver's script
# starts the program at the frame rate the settings show as their default.
set(PARTICLES_SAVER_FPS 30)
configure_file(${packaging_dir}/particles.6.in ${CMAKE_BINARY_DIR}/packaging/particles.6.in @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/particles.6
  COMMAND ${PARTICLES_OPTIONS_COMMAND} man ${CMAKE_BINARY_DIR}/packaging/particles.6.in
          ${CMAKE_BINARY_DIR}/packaging/particles.6
  DEPENDS particles-options ${CMAKE_BINARY_DIR}/packaging/particles.6.in
  COMMENT "Writing the manual page's option list"
  VERBATIM
)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/xscreensaver/particles.xml
  COMMAND ${PARTICLES_OPTIONS_COMMAND} xscreensaver ${PARTICLES_SAVER_FPS}
          ${CMAKE_BINARY_DIR}/packaging/xscreensaver/particles.xml
  DEPENDS particles-options
  COMMENT "Writing the screensaver's settings"
  VERBATIM
)
# The changelog's entry carries the release date as Debian writes it.
execute_process(COMMAND date -u -R -d "${PARTICLES_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE PARTICLES_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${packaging_dir}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
foreach(name particles.6 changelog)
  set(plain ${CMAKE_BINARY_DIR}/packaging/${name})
  add_custom_command(
    OUTPUT ${plain}.gz
    COMMAND ${GZIP_PROGRAM} -n -9 -f -k ${plain}
    DEPENDS ${plain}
    COMMENT "Compressing ${name}"
    VERBATIM
  )
  list(APPEND compressed ${plain}.gz)
endforeach()
add_custom_target(particles_packaging_files ALL DEPENDS ${compressed}
                  ${CMAKE_BINARY_DIR}/packaging/xscreensaver/particles.xml)

install(TARGETS particles RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (CPack's) also drops the compiler's notes, as dh_strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/particles\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${packaging_dir}/${PARTICLES_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${PARTICLES_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${packaging_dir}/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${PARTICLES_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/packaging/particles.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${packaging_dir}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What the screensaver (Debian's xscreensaver) needs to offer the program:
# it in the screensaver's folder of programs, as a script that gives it the
# settings' default frame rate, and the description of its settings.
file(RELATIVE_PATH PARTICLES_PROGRAM_FROM_HERE /${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver /${CMAKE_INSTALL_BINDIR}/particles)
configure_file(${packaging_dir}/xscreensaver/particles.in ${CMAKE_BINARY_DIR}/packaging/xscreensaver/particles @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/xscreensaver/particles
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(FILES ${CMAKE_BINARY_DIR}/packaging/xscreensaver/particles.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

# The Debian package: dependencies from the libraries the program links
# (dpkg-shlibdeps), files owned by root, control files with Debian's modes.
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A cross build's package is for its target: Debian's name for that
# architecture, not the build machine's.
if(CMAKE_CROSSCOMPILING AND NOT WIN32 AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents these
# lines below it as the extended description.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A small desktop animation. A swarm of 100 to 600 particles is pulled\n"
  "towards the centre of its neighbours, pushed away when crowded, and\n"
  "blown apart in periodic bursts; each particle leaves a glowing, sinking\n"
  "tail.\n"
  "\n"
  "The picture sits in a borderless rectangle in the middle of the screen,\n"
  "with the desktop visible around it. Drag it with the left mouse button;\n"
  "a right-click opens the Options dialog, whose buttons change size, zoom,\n"
  "number of particles, forces and colours at once.")
include(CPack)
