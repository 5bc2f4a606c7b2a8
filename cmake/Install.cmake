# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs Tempoly like a desktop program of the user's own: `cmake --install <build>` puts it
# below ~/.local unless another prefix is given.
#
#   <prefix>/lib/tempoly/tempoly          the executable, in a folder of its own: tasks and the
#                                         settings file live beside it
#   <prefix>/bin/tempoly                  a relative link to it (the program finds its folder
#                                         through /proc/self/exe, links resolved)
#   <prefix>/share/applications/tempoly.desktop
#                                         the menu entry, which opens the editor; no start writes it
#   <prefix>/share/applications/tempoly-open.desktop, <prefix>/share/mime/packages/tempoly.xml
#                                         the association entry (hidden from menus) and the MIME
#                                         type: the very bytes the start-up registration writes for
#                                         the executable at that place, so that with the default
#                                         prefix (= $XDG_DATA_HOME) a start finds them right and
#                                         writes nothing
#   <prefix>/share/icons/hicolor/...      the program's and the task files' icons
#   <prefix>/share/tempoly/autostart/tempoly.desktop
#                                         an entry that opens the editor, for the user to copy
#                                         into the autostart folder (README: Start at login)
#   <prefix>/share/tempoly/uninstall      removes all of the above and what starts wrote, and
#                                         leaves the tasks and settings (README: Uninstall)
#   <prefix>/share/tempoly/manifest       what the uninstall removes: one line per file the install
#                                         put in place ("file PATH"), per file the database tools
#                                         made ("generated PATH") and per folder the install made
#                                         ("folder PATH"), relative to the prefix ("." for itself)
#   <prefix>/share/man/man1/tempoly.1     the manual page
#
# Without DESTDIR the MIME and desktop databases of <prefix>/share are brought up to date as well,
# so that file managers and xdg-open know task files at once.

include(${CMAKE_CURRENT_LIST_DIR}/InstallCommon.cmake)

set(TEMPOLY_PROGRAM_FOLDER lib/tempoly)

# Every folder the install puts a file into, with the folders above it up to the prefix, and what
# the database tools make below <prefix>/share: of these, the manifest names the ones that were
# not there before the install, so that the uninstall takes away no folder and no database that
# was the user's.
set(tempoly_folders . bin lib ${TEMPOLY_PROGRAM_FOLDER} share share/applications share/mime
    share/mime/packages share/tempoly share/tempoly/autostart share/man share/man/man1
    share/icons share/icons/hicolor)
foreach(size IN LISTS tempoly_icon_sizes)
    list(APPEND tempoly_folders share/icons/hicolor/${size}x${size}
         share/icons/hicolor/${size}x${size}/apps share/icons/hicolor/${size}x${size}/mimetypes)
endforeach()
list(APPEND tempoly_folders share/icons/hicolor/scalable share/icons/hicolor/scalable/apps
     share/icons/hicolor/scalable/mimetypes)
set(tempoly_generated share/applications/mimeinfo.cache share/mime/application
    share/mime/application/x-tempoly-task.xml)
foreach(name XMLnamespaces aliases generic-icons globs globs2 icons magic mime.cache subclasses
        treemagic types version)
    list(APPEND tempoly_generated share/mime/${name})
endforeach()
install(CODE "set(TEMPOLY_FOLDERS \"${tempoly_folders}\")
set(TEMPOLY_GENERATED \"${tempoly_generated}\")")
install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(TEMPOLY_MISSING "")
    foreach(path IN LISTS TEMPOLY_FOLDERS TEMPOLY_GENERATED)
        if(NOT EXISTS "${root}/${path}" AND NOT IS_SYMLINK "${root}/${path}")
            list(APPEND TEMPOLY_MISSING "${path}")
        endif()
    endforeach()
    # An install over an earlier one: what that one made is still the install's.
    set(TEMPOLY_EARLIER "")
    if(EXISTS "${root}/share/tempoly/manifest")
        file(STRINGS "${root}/share/tempoly/manifest" TEMPOLY_EARLIER)
    endif()
]])

install(TARGETS tempoly RUNTIME DESTINATION ${TEMPOLY_PROGRAM_FOLDER})

set(tempoly_xdg_folder ${PROJECT_BINARY_DIR}/xdg)
install(CODE "set(TEMPOLY_XDGFILES \"$<TARGET_FILE:tempoly_xdgfiles>\")
set(TEMPOLY_XDG_FOLDER \"${tempoly_xdg_folder}\")
set(TEMPOLY_PROGRAM_FOLDER \"${TEMPOLY_PROGRAM_FOLDER}\")")
install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    # The link in bin, relative, so that the whole prefix can move.
    file(MAKE_DIRECTORY "${root}/bin")
    file(CREATE_LINK "../${TEMPOLY_PROGRAM_FOLDER}/tempoly" "${root}/bin/tempoly" SYMBOLIC)
    message(STATUS "Installing: ${root}/bin/tempoly -> ../${TEMPOLY_PROGRAM_FOLDER}/tempoly")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/bin/tempoly")

    # The path the program will see for itself: links in the prefix resolved, as the system
    # resolves /proc/self/exe. Under DESTDIR the final place is not there yet to resolve.
    set(executable "${CMAKE_INSTALL_PREFIX}/${TEMPOLY_PROGRAM_FOLDER}/tempoly")
    if("$ENV{DESTDIR}" STREQUAL "")
        file(REAL_PATH "${executable}" executable)
    endif()
    execute_process(COMMAND "${TEMPOLY_XDGFILES}" "${executable}" "${TEMPOLY_XDG_FOLDER}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Cannot render the desktop entry and MIME package")
    endif()
]])
install(FILES ${tempoly_xdg_folder}/tempoly.desktop ${tempoly_xdg_folder}/tempoly-open.desktop
        DESTINATION share/applications)
install(FILES ${tempoly_xdg_folder}/tempoly.xml DESTINATION share/mime/packages)
install(FILES ${tempoly_xdg_folder}/autostart/tempoly.desktop DESTINATION share/tempoly/autostart)

install(PROGRAMS ${PROJECT_SOURCE_DIR}/data/uninstall.sh DESTINATION share/tempoly
        RENAME uninstall)
install(FILES ${PROJECT_SOURCE_DIR}/data/tempoly.1 DESTINATION share/man/man1)

tempoly_install_icons()
tempoly_update_databases()

install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(manifest "")
    foreach(path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        file(RELATIVE_PATH path "${root}" "${path}")
        string(APPEND manifest "file ${path}\n")
        # A file in a folder the list does not know would leave that folder behind.
        get_filename_component(folder "${path}" DIRECTORY)
        while(NOT folder STREQUAL "")
            list(FIND TEMPOLY_FOLDERS "${folder}" known)
            if(known EQUAL -1)
                message(FATAL_ERROR "Install.cmake: add ${folder} to tempoly_folders")
            endif()
            get_filename_component(folder "${folder}" DIRECTORY)
        endwhile()
    endforeach()
    foreach(line IN LISTS TEMPOLY_EARLIER)
        if(line MATCHES "^(file|generated|folder) (.+)$"
           AND (EXISTS "${root}/${CMAKE_MATCH_2}" OR IS_SYMLINK "${root}/${CMAKE_MATCH_2}"))
            string(FIND "\n${manifest}" "\n${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n" known)
            if(known EQUAL -1)
                string(APPEND manifest "${line}\n")
            endif()
        endif()
    endforeach()
    foreach(path IN LISTS TEMPOLY_MISSING)
        # Under DESTDIR the folders of the final place are not known: only Tempoly's own ones
        # are surely made by the install.
        if(NOT "$ENV{DESTDIR}" STREQUAL "" AND NOT path MATCHES "tempoly")
            continue()
        endif()
        if(IS_DIRECTORY "${root}/${path}")
            string(APPEND manifest "folder ${path}\n")
        elseif(EXISTS "${root}/${path}")
            string(APPEND manifest "generated ${path}\n")
        endif()
    endforeach()
    file(WRITE "${root}/share/tempoly/manifest" "${manifest}")
    message(STATUS "Installing: ${root}/share/tempoly/manifest")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/share/tempoly/manifest")
]])
