#!/usr/bin/env bash
# The desktop entry and icon as an installation puts them: where each kind of home puts
# them, the entry valid for desktop-file-validate, and an Exec line that names exactly
# the installed program whatever its path holds.
#   desktop-entry.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
if ! command -v desktop-file-validate >/dev/null; then
    echo "desktop-file-validate is missing (scripts/install-deps --test installs desktop-file-utils)"
    exit 77
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# install CASE PREFIX [VAR=VALUE...]: the desktop part alone, with HOME in the scratch folder.
install_case() {
    local prefix="$1"; shift
    env -u XDG_DATA_HOME -u DESTDIR HOME="$scratch/home" "$@" \
        cmake --install "$build" --component desktop --prefix "$prefix" >"$scratch/log" 2>&1 \
        || { cat "$scratch/log" >&2; fail "install into $prefix"; }
}

# check ENTRY_DIR PROGRAM EXEC: the entry and icon in ENTRY_DIR, valid, for PROGRAM, with EXEC.
check() {
    local data="$1" program="$2" exec_line="$3"
    local entry="$data/applications/vizode.desktop"
    [[ -f "$entry" ]] || { fail "no entry at $entry"; return; }
    cmp -s "$source/app/vizode.svg" "$data/icons/hicolor/scalable/apps/vizode.svg" || fail "icon missing in $data"
    desktop-file-validate "$entry" || fail "entry $entry does not validate"
    grep -qx "Icon=vizode" "$entry" || fail "Icon is not the app id"
    grep -qx "StartupWMClass=vizode" "$entry" || fail "the windows (WM_CLASS vizode) are not matched to the entry"
    grep -qxF "TryExec=$program" "$entry" || fail "TryExec in $entry: $(grep TryExec "$entry")"
    grep -qxF "Exec=$exec_line" "$entry" || fail "Exec in $entry: $(grep '^Exec' "$entry"), expected Exec=$exec_line"
}

mkdir -p "$scratch/home"

# A home in the user's home folder: the user's applications menu.
install_case "$scratch/home/Vizode"
check "$scratch/home/.local/share" "$scratch/home/Vizode/vizode" "\"$scratch/home/Vizode/vizode\""

# The same with XDG_DATA_HOME set: there instead.
install_case "$scratch/home/Vizode" XDG_DATA_HOME="$scratch/data"
check "$scratch/data" "$scratch/home/Vizode/vizode" "\"$scratch/home/Vizode/vizode\""

# Characters that a shell or the entry format would read: quoted and escaped, so that
# the command is the program and nothing else (backslashes doubled twice over).
odd='My $HOME `id` "q" 100% \x'
install_case "$scratch/home/$odd" XDG_DATA_HOME="$scratch/odd"
check "$scratch/odd" "$scratch/home/My \$HOME \`id\` \"q\" 100% \\\\x/vizode" \
    "\"$scratch/home/My \\\\\$HOME \\\\\`id\\\\\` \\\\\"q\\\\\" 100%% \\\\\\\\x/vizode\""

# A home outside the user's home is system-wide: /usr/local/share (under DESTDIR here).
install_case "$scratch/opt/Vizode" DESTDIR="$scratch/dest"
check "$scratch/dest/usr/local/share" "$scratch/opt/Vizode/vizode" "\"$scratch/opt/Vizode/vizode\""


# A line break in the path would start a new key: no entry at all.
install_case "$scratch/home/bad
Exec=evil" XDG_DATA_HOME="$scratch/broken"
[[ ! -e "$scratch/broken/applications/vizode.desktop" ]] || fail "an entry for a path with a line break"

exit $failed
