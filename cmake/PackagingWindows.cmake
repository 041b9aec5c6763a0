# Windows packages made with CPack on Debian: a portable zip and an NSIS
# installer (Debian's nsis package), both holding quendal.exe,
# quendal-check.exe, the help document, the licence and a German read-me.
#
#   cpack -G ZIP   -> Quendal-1.1-win64.zip
#   cpack -G NSIS  -> Quendal-1.1-win64.exe (Program Files, Start menu,
#                     "Programs and Features", silent with /S)

set(QUENDAL_WINDOWS_DOCS ${PROJECT_SOURCE_DIR}/resources/windows)

# Writes a file at configure time, touching it only when its content changes.
function(quendal_write_if_changed file content)
  file(WRITE ${file}.new "${content}")
  configure_file(${file}.new ${file} COPYONLY)
endfunction()

# The licence ships with the full texts of the licences it names; Windows
# users read text files with CR LF line ends.
set(QUENDAL_LICENCE_FILE ${PROJECT_BINARY_DIR}/LIZENZ.txt)
file(READ ${QUENDAL_WINDOWS_DOCS}/LIZENZ.txt licence)
foreach(text IN ITEMS LGPL-3 LGPL-2.1)
  if(EXISTS /usr/share/common-licenses/${text})
    file(READ /usr/share/common-licenses/${text} body)
    string(APPEND licence "\n\n==== ${text} ====\n\n${body}")
  else()
    message(WARNING "/usr/share/common-licenses/${text} not found; LIZENZ.txt names it without its text")
  endif()
endforeach()
string(REPLACE "\r\n" "\n" licence "${licence}")
string(REPLACE "\n" "\r\n" licence "${licence}")
quendal_write_if_changed(${QUENDAL_LICENCE_FILE} "${licence}")
file(READ ${QUENDAL_WINDOWS_DOCS}/LIESMICH.txt readme)
string(REPLACE "\n" "\r\n" readme "${readme}")
quendal_write_if_changed(${PROJECT_BINARY_DIR}/LIESMICH.txt "${readme}")

install(FILES ${QUENDAL_LICENCE_FILE} ${PROJECT_BINARY_DIR}/LIESMICH.txt
        ${PROJECT_SOURCE_DIR}/resources/Quendal.rtf DESTINATION .)

set(CPACK_PACKAGE_NAME "Varnholm Quendal")
set(CPACK_PACKAGE_VENDOR "Varnholm Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Wie schwer ist eine Webseite zu laden?")
set(CPACK_PACKAGE_FILE_NAME "Quendal-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Varnholm Quendal")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Varnholm Quendal")
set(CPACK_RESOURCE_FILE_LICENSE ${QUENDAL_LICENCE_FILE})
# The zip unpacks into one folder of its own, Quendal-1.1-win64.
set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_STRIP_FILES ON)

# A 64-bit installer: Debian's makensis builds 32-bit ones unless told, and
# those would put the program into "Program Files (x86)".
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "Varnholm Quendal ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "Varnholm Quendal ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/icons/quendal.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/icons/quendal.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME quendal.exe)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_UNINSTALL_NAME "Deinstallieren")
# The Start-menu entry: program file (without .exe) and the entry's name.
if(TARGET Quendal)
  set(CPACK_PACKAGE_EXECUTABLES quendal "Varnholm Quendal")
endif()
set(CPACK_NSIS_MENU_LINKS LIESMICH.txt "Liesmich")

include(CPack)
