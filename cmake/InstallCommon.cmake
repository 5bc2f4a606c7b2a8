# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What the user's own install (Install.cmake) and the install for every user
# (InstallSystem.cmake) share: the desktop files' renderer, the icons and the update of the
# desktop's databases.
include_guard(GLOBAL)

# Renders the desktop entries and the MIME package from the registration's own code.
add_executable(tempoly_xdgfiles ${CMAKE_CURRENT_LIST_DIR}/xdgfiles.cpp)
target_link_libraries(tempoly_xdgfiles PRIVATE storage)
tempoly_warnings(tempoly_xdgfiles)

# The sizes the icons are drawn in, besides the scalable ones.
set(tempoly_icon_sizes 16 32 48 64 128 256)

# Installs the program's and the task files' icons into share/icons/hicolor: every size, and
# the same SVGs the registration writes. Further arguments (a component) go to every rule.
function(tempoly_install_icons)
    set(icons ${PROJECT_SOURCE_DIR}/data/icons)
    foreach(size IN LISTS tempoly_icon_sizes)
        install(FILES ${icons}/tempoly-${size}.png
                DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME tempoly.png ${ARGN})
        install(FILES ${icons}/application-x-tempoly-task-${size}.png
                DESTINATION share/icons/hicolor/${size}x${size}/mimetypes
                RENAME application-x-tempoly-task.png ${ARGN})
    endforeach()
    install(FILES ${icons}/tempoly.svg DESTINATION share/icons/hicolor/scalable/apps ${ARGN})
    install(FILES ${icons}/application-x-tempoly-task.svg
            DESTINATION share/icons/hicolor/scalable/mimetypes ${ARGN})
endfunction()

# Brings the MIME and desktop databases of <prefix>/share up to date when the install is not
# into DESTDIR (a package's triggers do it there), so that file managers and xdg-open know task
# files at once. Further arguments (a component) go to the rule.
function(tempoly_update_databases)
    install(CODE [[
    if("$ENV{DESTDIR}" STREQUAL "")
        set(share "${CMAKE_INSTALL_PREFIX}/share")
        find_program(TEMPOLY_UPDATE_MIME update-mime-database)
        if(TEMPOLY_UPDATE_MIME)
            execute_process(COMMAND "${TEMPOLY_UPDATE_MIME}" "${share}/mime")
        endif()
        find_program(TEMPOLY_UPDATE_DESKTOP update-desktop-database)
        if(TEMPOLY_UPDATE_DESKTOP)
            execute_process(COMMAND "${TEMPOLY_UPDATE_DESKTOP}" "${share}/applications")
        endif()
    endif()
]] ${ARGN})
endfunction()
