# Installs the desktop entry (vizode.desktop) and the scalable icon (vizode.svg) where
# GNOME and KDE look for them, so that the program appears in the applications menu
# with its own icon and its windows are matched to it (app id "vizode").
#
# Where: a home installed inside the user's home folder (scripts/run) registers the
# program for that user, in $XDG_DATA_HOME or else ~/.local/share; a home elsewhere is
# a system-wide installation and registers it for every user, in /usr/local/share
# (in /usr/share for a home under /usr). DESTDIR, when set, is put before the system
# folders as before the home.
#
# Set by the install rule: VIZODE_DESKTOP_SOURCE_DIR (where the template and icon are).

set(home "${CMAKE_INSTALL_PREFIX}")
file(REAL_PATH "${home}" home_real)
set(program "${home_real}/vizode")
# A line break would end the Exec line and start another key: such a home gets no
# entry (the program itself is installed and runs).
if(program MATCHES "[\r\n\t]")
    message(WARNING "No desktop entry: the program's path holds a line break or a tab: ${program}")
    return()
endif()
set(user_home "$ENV{HOME}")

set(user_install FALSE)
if(user_home)
    file(REAL_PATH "${user_home}" user_home_real)
    string(FIND "${home_real}/" "${user_home_real}/" at)
    if(at EQUAL 0)
        set(user_install TRUE)
    endif()
endif()

if(user_install)
    if(IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
        set(data_dir "$ENV{XDG_DATA_HOME}")
    else()
        set(data_dir "${user_home}/.local/share")
    endif()
elseif(home_real MATCHES "^/usr(/|$)")
    set(data_dir "$ENV{DESTDIR}/usr/share")
else()
    set(data_dir "$ENV{DESTDIR}/usr/local/share")
endif()

# Exec is a command line: the program's path is quoted, and inside the quotes the
# characters the desktop entry format reserves are escaped, so that a home whose path
# holds a space, a quote or a "$" still names exactly that program and nothing else
# runs. Every backslash is doubled once more because the value is first read as a
# string. A "%" would start a field code and is doubled.
set(quoted "${program}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(VIZODE_EXEC "\"${quoted}\"")
# TryExec is a plain string: only its backslashes are escaped.
string(REPLACE "\\" "\\\\" VIZODE_TRY_EXEC "${program}")

configure_file("${VIZODE_DESKTOP_SOURCE_DIR}/vizode.desktop.in" "${data_dir}/applications/vizode.desktop" @ONLY)
message(STATUS "Installing: ${data_dir}/applications/vizode.desktop")
# (file(COPY), not file(INSTALL): the folder already holds DESTDIR where it applies.)
file(COPY "${VIZODE_DESKTOP_SOURCE_DIR}/vizode.svg" DESTINATION "${data_dir}/icons/hicolor/scalable/apps")
message(STATUS "Installing: ${data_dir}/icons/hicolor/scalable/apps/vizode.svg")
