#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Removes Tempoly from the prefix that `cmake --install` put it into, this script being
# <prefix>/share/tempoly/uninstall (also when started through a link to it), and what its starts
# wrote for the user: the association entry, the MIME package and icons in the data folder and
# the association line in mimeapps.list.
#
# It removes only what is listed as the install's in <prefix>/share/tempoly/manifest: the files
# the install put in place, the database files it made, and the folders it made, each of those
# only when it is empty. The tasks (*.lst) and Tempoly.ini in <prefix>/lib/tempoly stay, and so
# does that folder while it holds them. Nothing is removed unless every folder that changes can
# be written. A listed path that a link in its folders leads out of the prefix (share/icons
# replaced by a link to a folder elsewhere) is not the install's: it is named and stays, and so
# for what starts wrote into the data folder.
set -eu

# The script itself, links resolved, names the prefix.
script=$(readlink -f -- "$0")
case $script in
*/share/tempoly/uninstall) prefix=${script%/share/tempoly/uninstall} ;;
*)
    echo "$0: this is not an installed copy of Tempoly's uninstall ($script); nothing was removed." >&2
    exit 1
    ;;
esac
shown_prefix=${prefix:-/}
share=$prefix/share
manifest=$share/tempoly/manifest

# The program's own rules: an unset or empty HOME means the one in the password database, an
# unset, empty or relative base folder the default.
home=${HOME:-}
if [ -z "$home" ]; then
    home=$(getent passwd "$(id -u)" | cut -d: -f6)
fi
case ${XDG_DATA_HOME:-} in /*) data=$XDG_DATA_HOME ;; *) data=$home/.local/share ;; esac
case ${XDG_CONFIG_HOME:-} in /*) config=$XDG_CONFIG_HOME ;; *) config=$home/.config ;; esac
case ${XDG_STATE_HOME:-} in /*) state=$XDG_STATE_HOME ;; *) state=$home/.local/state ;; esac

if [ ! -f "$manifest" ]; then
    if [ -e "$prefix/lib/tempoly/tempoly" ] || [ -L "$prefix/bin/tempoly" ]; then
        echo "Tempoly in $shown_prefix has no list of its files ($manifest); nothing was removed." >&2
        echo "Install Tempoly into $shown_prefix again, then run this again." >&2
        exit 1
    fi
    echo "Tempoly is not installed in $shown_prefix: nothing to remove."
    exit 0
fi

# A path of the manifest below the prefix, "." being the prefix itself.
place() {
    if [ "$1" = . ]; then printf '%s\n' "$shown_prefix"; else printf '%s\n' "$prefix/$1"; fi
}
present() { [ -e "$1" ] || [ -L "$1" ]; }

# Whether the folder, every link in it followed, is the folder base or lies in it, base being
# resolved the same way.
within() {
    real_base=$(readlink -f -- "$1") && real_folder=$(readlink -f -- "$2") || return 1
    [ "$real_base" != / ] || return 0
    case $real_folder in "$real_base" | "$real_base"/*) return 0 ;; esac
    return 1
}
# Whether a path lies in base once the links in its folders are followed. Its last part is not
# followed: a link there is removed as a link.
lies_in() { within "$1" "$(dirname -- "$2")"; }

newline='
'
unwritable=
# What a link leads out of the prefix, or out of the data folder: named once, and left alone.
outside=
refuse() {
    entry="  $1 (in $(readlink -f -- "$(dirname -- "$1")"))"
    case $newline$outside in
    *"$newline$entry$newline"*) ;;
    *) outside=$outside$entry$newline ;;
    esac
}
# A folder whose entries change must be writable, and a file that is rewritten as well.
need() {
    if [ -e "$1" ] && [ ! -w "$1" ]; then
        case $newline$unwritable in
        *"$newline$1$newline"*) ;;
        *) unwritable=$unwritable$1$newline ;;
        esac
    fi
}

# The files that starts write into the data folder, the same names as the install's in
# <prefix>/share; with the default prefix they are the same files.
start_files="applications/tempoly-open.desktop mime/packages/tempoly.xml
icons/hicolor/scalable/apps/tempoly.svg icons/hicolor/scalable/mimetypes/application-x-tempoly-task.svg"

# The type's default application, as a start wrote it (the desktop ID of today or of earlier
# versions); every other line of mimeapps.list stays.
list=$config/mimeapps.list
line='^[[:blank:]]*application/x-tempoly-task[[:blank:]]*=[[:blank:]]*tempoly\(-open\)\{0,1\}\.desktop[[:space:]]*$'
has_line() { [ -f "$list" ] && grep -q "$line" "$list"; }
# The login entry, where the user copied it unchanged as the README says.
autostart=$config/autostart/tempoly.desktop
copied_autostart() { cmp -s "$share/tempoly/autostart/tempoly.desktop" "$autostart"; }

# First what would change, before anything does.
while read -r kind path; do
    case $path in
    /* | .. | ../* | */.. | */../* | '')
        echo "$manifest is damaged (line \"$kind $path\"); nothing was removed." >&2
        exit 1
        ;;
    esac
    # The prefix's own folder is taken away when the rest allows it.
    [ "$path" != . ] || continue
    target=$(place "$path")
    if ! present "$target"; then
        continue
    elif lies_in "$shown_prefix" "$target"; then
        need "$(dirname -- "$target")"
    elif [ "$kind" != folder ] || [ -z "$(ls -A -- "$target" 2>/dev/null)" ]; then
        # A folder that holds something would stay anyway.
        refuse "$target"
    fi
done <"$manifest"
for file in $start_files; do
    if ! present "$data/$file"; then
        continue
    elif lies_in "$data" "$data/$file"; then
        need "$(dirname -- "$data/$file")"
    else
        refuse "$data/$file"
    fi
done
if has_line; then
    need "$list"
    need "$(dirname -- "$list")"
fi
if copied_autostart; then need "$(dirname -- "$autostart")"; fi
for folder in "$share" "$data"; do
    base=$shown_prefix
    [ "$folder" = "$share" ] || base=$data
    for database in "$folder/mime" "$folder/applications"; do
        if within "$base" "$database"; then need "$database"; fi
    done
done
if [ -n "$unwritable" ]; then
    {
        echo "Tempoly cannot be uninstalled from $shown_prefix by you: you cannot write"
        printf '%s' "$unwritable" | sed 's/^/  /'
        echo "Nothing was removed. Run this as the user who installed Tempoly there."
    } >&2
    exit 1
fi
if [ -n "$outside" ]; then
    {
        echo "A link leads these out of $shown_prefix (or out of $data), and they stay:"
        printf '%s' "$outside"
    } >&2
fi

# Login items that the program took would no longer start at all once it is gone: they go back
# first, and where that fails nothing is removed.
login_manifest=$state/tempoly/login-items/manifest
if [ -f "$login_manifest" ] && grep -q '^Items=..*' "$login_manifest"; then
    echo "Some of your login items are still taken by Tempoly; giving them back (tempoly --restore-login-items)."
    restored=0
    "$prefix/lib/tempoly/tempoly" --restore-login-items || restored=$?
    if [ "$restored" -ge 2 ]; then
        {
            echo "Your login items could not all be given back; nothing was removed."
            echo "Run tempoly --restore-login-items, then this again."
        } >&2
        exit 1
    fi
fi

if copied_autostart; then rm -f -- "$autostart"; fi

# The installed files; the list and this script go last, so that a run that stops half-way can
# be run again.
while read -r kind path; do
    target=$(place "$path")
    if [ "$kind" = file ] && [ "$path" != share/tempoly/uninstall ] \
        && lies_in "$shown_prefix" "$target"; then
        if [ -f "$target" ] || [ -L "$target" ]; then rm -f -- "$target"; fi
    fi
done <"$manifest"
for file in $start_files; do
    lies_in "$data" "$data/$file" || continue
    if [ -f "$data/$file" ] || [ -L "$data/$file" ]; then rm -f -- "$data/$file"; fi
done
if has_line; then
    sed -i --follow-symlinks "\#$line#d" "$list"
fi

# Whether the manifest lists this line.
listed() { grep -qxF -- "$1" "$manifest"; }

# The compiled databases. Where other packages or entries are left, or the database was there
# before the install, it is rebuilt without Tempoly; otherwise the database files the install
# made describe nothing and go.
same_folder() { [ "$(cd "$1" 2>/dev/null && pwd -P)" = "$(cd "$2" 2>/dev/null && pwd -P)" ]; }
folders=$share
if ! same_folder "$share" "$data"; then folders="$share$newline$data"; fi
mime_gone=false
desktop_gone=false
while read -r folder; do
    base=$shown_prefix
    [ "$folder" = "$share" ] || base=$data
    if [ -d "$folder/mime" ] && within "$base" "$folder/mime"; then
        if [ "$folder" = "$share" ] && listed "generated share/mime/mime.cache" \
            && [ -z "$(ls -A "$folder/mime/packages" 2>/dev/null)" ]; then
            mime_gone=true
        elif command -v update-mime-database >/dev/null; then
            update-mime-database "$folder/mime"
        fi
    fi
    if [ -d "$folder/applications" ] && within "$base" "$folder/applications"; then
        if [ "$folder" = "$share" ] && listed "generated share/applications/mimeinfo.cache" \
            && [ -z "$(find "$folder/applications" -name '*.desktop' -print -quit)" ]; then
            desktop_gone=true
        elif command -v update-desktop-database >/dev/null; then
            update-desktop-database "$folder/applications"
        fi
    fi
done <<EOF
$folders
EOF
while read -r kind path; do
    [ "$kind" = generated ] || continue
    case $path in
    share/mime/*) $mime_gone || continue ;;
    share/applications/*) $desktop_gone || continue ;;
    esac
    target=$(place "$path")
    lies_in "$shown_prefix" "$target" || continue
    if [ -f "$target" ] && [ ! -L "$target" ]; then rm -f -- "$target"; fi
done <"$manifest"

# The folders the install made, each one after those inside it (a longer path sorts after its
# folder's), and only when empty.
made=$(grep '^folder ' "$manifest" | cut -d' ' -f2- | sort -r)
rm -f -- "$manifest" "$script"
while read -r path; do
    [ -n "$path" ] || continue
    target=$(place "$path")
    lies_in "$shown_prefix" "$target" || continue
    if [ -d "$target" ] && [ ! -L "$target" ] && [ -z "$(ls -A -- "$target")" ]; then
        rmdir -- "$target" || echo "The empty folder $target stays." >&2
    fi
done <<EOF
$made
EOF

if [ -d "$prefix/lib/tempoly" ]; then
    echo "Tempoly is uninstalled from $shown_prefix; your tasks and settings stay in $prefix/lib/tempoly."
else
    echo "Tempoly is uninstalled from $shown_prefix."
fi
# What stays in the home, named so that nobody is left wondering.
if [ -d "$state/tempoly" ]; then
    echo "The copies of unsaved text and the login items' folder stay in $state/tempoly."
fi
if [ -e "$autostart" ]; then
    echo "Your changed copy of the menu entry stays in $autostart; it would start a program that is gone: remove it."
fi
if [ -n "$outside" ]; then
    echo "What a link leads elsewhere, named above, stays: remove it yourself where it is Tempoly's." >&2
    exit 1
fi
