# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs Tempoly for every user, as a system package does (debian/rules builds with
# TEMPOLY_SYSTEM_INSTALL=ON and installs into DESTDIR with the prefix /usr):
#
#   <prefix>/bin/tempoly                  the executable; each user's tasks are kept in
#                                         $XDG_DATA_HOME/tempoly, the settings in
#                                         $XDG_CONFIG_HOME/tempoly
#   <prefix>/share/applications/tempoly.desktop, tempoly-open.desktop
#                                         the menu entry and the association entry (hidden from
#                                         menus) for that executable
#   <prefix>/share/mime/packages/tempoly.xml
#                                         the task files' MIME type
#   <prefix>/share/icons/hicolor/...      the program's and the task files' icons
#   <prefix>/share/metainfo/io.github.tempoly.Tempoly.metainfo.xml
#                                         the AppStream description, for software centres
#   <prefix>/share/man/man1/tempoly.1     the manual page
#
# No uninstall script and no autostart entry: the package manager removes the program, and the
# menu entry is the one a user copies into the autostart folder. A package's triggers bring the
# MIME, desktop and icon databases up to date; without DESTDIR the install does it itself.
#
# In the default build the same rules install the test twin tempoly_systemwide as the component
# "systemwide", which a plain install leaves out.

if(TEMPOLY_SYSTEM_INSTALL)
    set(tempoly_system_target tempoly)
    set(tempoly_system_component)
else()
    set(tempoly_system_target tempoly_systemwide)
    set(tempoly_system_component COMPONENT systemwide EXCLUDE_FROM_ALL)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/InstallCommon.cmake)

install(TARGETS ${tempoly_system_target} RUNTIME DESTINATION bin ${tempoly_system_component})

set(tempoly_system_xdg ${PROJECT_BINARY_DIR}/xdg-system)
install(CODE "set(TEMPOLY_XDGFILES \"$<TARGET_FILE:tempoly_xdgfiles>\")
set(TEMPOLY_XDG_FOLDER \"${tempoly_system_xdg}\")" ${tempoly_system_component})
install(CODE [[
    # The entries name the executable at its final place, also when installed into DESTDIR.
    execute_process(COMMAND "${TEMPOLY_XDGFILES}" "${CMAKE_INSTALL_PREFIX}/bin/tempoly"
                            "${TEMPOLY_XDG_FOLDER}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Cannot render the desktop entry and MIME package")
    endif()
]] ${tempoly_system_component})
install(FILES ${tempoly_system_xdg}/tempoly.desktop ${tempoly_system_xdg}/tempoly-open.desktop
        DESTINATION share/applications ${tempoly_system_component})
install(FILES ${tempoly_system_xdg}/tempoly.xml DESTINATION share/mime/packages
        ${tempoly_system_component})
install(FILES ${PROJECT_SOURCE_DIR}/data/io.github.tempoly.Tempoly.metainfo.xml
        DESTINATION share/metainfo ${tempoly_system_component})

# The manual page with this install's folders: its description's last paragraph and its FILES
# section from data/tempoly-system.1.in, the rest as data/tempoly.1 has it.
function(tempoly_system_manual output)
    file(READ ${PROJECT_SOURCE_DIR}/data/tempoly.1 page)
    file(READ ${PROJECT_SOURCE_DIR}/data/tempoly-system.1.in parts)
    string(FIND "${parts}" "@DESCRIPTION_END@\n" description)
    string(FIND "${parts}" "@FILES@\n" files)
    string(FIND "${page}" ".PP\nAt every start" registration)
    string(FIND "${page}" ".SH OPTIONS\n" options)
    string(FIND "${page}" ".SH FILES\n" files_start)
    string(FIND "${page}" ".SH SEE ALSO\n" see_also)
    foreach(at description files registration options files_start see_also)
        if(${at} LESS 0)
            message(FATAL_ERROR "data/tempoly.1 or data/tempoly-system.1.in lost a section")
        endif()
    endforeach()
    string(LENGTH "@DESCRIPTION_END@\n" marker)
    math(EXPR description_text "${description} + ${marker}")
    math(EXPR description_length "${files} - ${description_text}")
    string(SUBSTRING "${parts}" ${description_text} ${description_length} system_description)
    string(LENGTH "@FILES@\n" marker)
    math(EXPR files_text "${files} + ${marker}")
    string(SUBSTRING "${parts}" ${files_text} -1 system_files)
    string(SUBSTRING "${page}" 0 ${registration} head)
    math(EXPR options_length "${files_start} - ${options}")
    string(SUBSTRING "${page}" ${options} ${options_length} middle)
    string(SUBSTRING "${page}" ${see_also} -1 tail)
    file(CONFIGURE OUTPUT ${output}
         CONTENT "${head}${system_description}${middle}${system_files}${tail}" @ONLY)
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/data/tempoly.1 ${PROJECT_SOURCE_DIR}/data/tempoly-system.1.in)
tempoly_system_manual(${PROJECT_BINARY_DIR}/xdg-system/tempoly.1)
install(FILES ${PROJECT_BINARY_DIR}/xdg-system/tempoly.1 DESTINATION share/man/man1
        ${tempoly_system_component})

tempoly_install_icons(${tempoly_system_component})
tempoly_update_databases(${tempoly_system_component})
