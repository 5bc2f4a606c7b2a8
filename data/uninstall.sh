#!/bin/sh
# Removes Tempoly as `cmake --install` put it in place below the prefix that holds this script
# (<prefix>/share/tempoly/uninstall), and what its starts wrote for the user: the association
# entry, the MIME type and icons in the data folder and the association line in mimeapps.list.
# The tasks (*.lst) and Tempoly.ini in <prefix>/lib/tempoly stay, and so does that folder.
set -eu

prefix=$(cd "$(dirname "$0")/../.." && pwd -P)
share=$prefix/share
# The program's own rule: an unset, empty or relative base folder means the default.
case ${XDG_DATA_HOME:-} in /*) data=$XDG_DATA_HOME ;; *) data=$HOME/.local/share ;; esac
case ${XDG_CONFIG_HOME:-} in /*) config=$XDG_CONFIG_HOME ;; *) config=$HOME/.config ;; esac

# The login entry, where the user copied it unchanged as the README says.
if cmp -s "$share/tempoly/autostart/tempoly.desktop" "$config/autostart/tempoly.desktop"; then
    rm -f "$config/autostart/tempoly.desktop"
fi

rm -f "$prefix/bin/tempoly" "$prefix/lib/tempoly/tempoly" \
    "$share/applications/tempoly.desktop" "$share/man/man1/tempoly.1" \
    "$share/tempoly/autostart/tempoly.desktop" "$share/tempoly/uninstall"
for size in 16 32 48 64 128 256; do
    rm -f "$share/icons/hicolor/${size}x$size/apps/tempoly.png" \
        "$share/icons/hicolor/${size}x$size/mimetypes/application-x-tempoly-task.png"
done
# Both the install and every start put these in place.
for folder in "$share" "$data"; do
    rm -f "$folder/applications/tempoly-open.desktop" "$folder/mime/packages/tempoly.xml" \
        "$folder/icons/hicolor/scalable/apps/tempoly.svg" \
        "$folder/icons/hicolor/scalable/mimetypes/application-x-tempoly-task.svg"
done

# The type's default application, as a start wrote it (the desktop ID of today or of earlier
# versions); every other line stays.
list=$config/mimeapps.list
line='^[[:blank:]]*application/x-tempoly-task[[:blank:]]*=[[:blank:]]*tempoly\(-open\)\{0,1\}\.desktop[[:space:]]*$'
if [ -f "$list" ] && grep -q "$line" "$list"; then
    sed -i --follow-symlinks "\#$line#d" "$list"
fi

# The compiled databases, rebuilt without Tempoly. A MIME folder without packages holds nothing
# but what update-mime-database made, and an applications folder without entries nothing but
# the cache of update-desktop-database: those go as a whole.
for folder in "$share" "$data"; do
    if [ -d "$folder/mime" ]; then
        if [ -z "$(ls -A "$folder/mime/packages" 2>/dev/null)" ]; then
            rm -rf "$folder/mime"
        elif command -v update-mime-database >/dev/null; then
            update-mime-database "$folder/mime"
        fi
    fi
    if [ -d "$folder/applications" ]; then
        if [ -z "$(find "$folder/applications" -name '*.desktop' -print -quit)" ]; then
            rm -f "$folder/applications/mimeinfo.cache"
            rmdir "$folder/applications" 2>/dev/null || true
        elif command -v update-desktop-database >/dev/null; then
            update-desktop-database "$folder/applications"
        fi
    fi
done

# The folders that held nothing but Tempoly's files; lib/tempoly stays while it holds tasks.
for folder in "$share/tempoly/autostart" "$share/tempoly" "$share/man/man1" "$prefix/lib/tempoly"; do
    rmdir "$folder" 2>/dev/null || true
done
for folder in "$share" "$data"; do
    for size in 16x16 32x32 48x48 64x64 128x128 256x256 scalable; do
        for kind in apps mimetypes; do
            rmdir "$folder/icons/hicolor/$size/$kind" 2>/dev/null || true
        done
        rmdir "$folder/icons/hicolor/$size" 2>/dev/null || true
    done
done
echo "Tempoly is uninstalled from $prefix; tasks and settings stay in $prefix/lib/tempoly."
