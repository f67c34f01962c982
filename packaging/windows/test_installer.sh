#!/usr/bin/env bash
# Tests the installer under Wine, silently, as .ci/run does:
#   test_installer.sh SETUP.exe LINUX_BUILD_DIR [UPGRADE_SETUP.exe]
# (UPGRADE_SETUP.exe: an installer of a later version, installed over this one.)
# With PATHs of over 2,000 characters for the user and for all users, every
# earlier entry is there, in its order, after each install, reinstall, change
# of choice, upgrade and uninstall; the earlier choice is kept; a PATH value that was
# not there is not left behind; the installed programs give what the Linux
# ones give; Explorer's entries, the Start menu, the desktop icon and the
# record in Apps are made, and the uninstaller leaves nothing of lintora's in
# the registry or on disk. Both scopes: the user's own (the default) and all
# users' (/ALLUSERS).
set -euo pipefail
setup=$1
linux_build=$2
upgrade=${3:-}
export WINEDEBUG=-all
user_key='HKCU\Environment'
system_key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall\lintora'
classes='Software\Classes\SystemFileAssociations'

fail() { echo "installer: $*"; exit 1; }
# reg query, tried again when Wine failed to start it (no word from it at all).
reg_query() {
  local status
  for try in 1 2 3; do
    status=0
    query=$(wine reg query "$@" 2>&1) || status=$?
    [ "$status" = 0 ] || [ -n "$query" ] && break
  done
  printf '%s\n' "$query"
  return "$status"
}
# A registry value as text; nothing (and status 1) when it is not there.
value_of() { reg_query "$1" /v "$2" | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" | grep . ; }
has_key() { reg_query "$1" >/dev/null; }
# A key's default value.
default_of() { reg_query "$1" /ve | tr -d '\r' | sed -n 's/^ *([^)]*) *REG_SZ *//p' | grep . ; }
set_path() { wine reg add "$1" /v Path /t REG_EXPAND_SZ /d "$2" /f >/dev/null; }
expect_path() {  # KEY EXPECTED WHEN
  local got
  got=$(value_of "$1" Path || true)
  [ "$got" = "$2" ] || fail "$3: PATH of $1 is
  $got
not
  $2"
}
# (Wine fails to start a program now and then under load: up to three tries,
# each waited for to its end.)
install() {
  local status=0
  for try in 1 2 3; do
    status=0
    wine "$setup" /S "$@" || status=$?
    wineserver -w
    [ "$status" = 0 ] && return 0
  done
  fail "setup /S $* ended with status $status"
}
uninstall() {  # FOLDER (Unix path)
  for try in 1 2 3; do
    wine "$(winepath -w "$1/Uninstall.exe")" /S || true
    wineserver -w
    [ -e "$1" ] || return 0
  done
  fail "the uninstaller left $1"
}

# The installer's own version resource.
strings -el "$setup" | grep -qx "lintora ${setup_version:-[0-9.]*} setup" || fail "no version resource in $setup"
for scope in HKCU HKLM; do
  has_key "$scope\\$uninstall" && fail "lintora is installed in this Wine prefix already ($scope)"
done
original_user=$(value_of "$user_key" Path || true)
original_system=$(value_of "$system_key" Path)
restore() {
  if [ -n "$original_user" ]; then set_path "$user_key" "$original_user"; else wine reg delete "$user_key" /v Path /f >/dev/null 2>&1 || true; fi
  set_path "$system_key" "$original_system"
}
trap restore EXIT

# Long PATHs with entries of every form: blanks, a last backslash, quotes,
# variables, one entry empty.
user_path='%USERPROFILE%\bin'
for i in $(seq 1 70); do user_path+=";C:\\Users\\someone\\My Tools $i\\bin"; done
user_path+=';"C:\Quoted Folder";;D:\last\'
system_path=$original_system
for i in $(seq 1 70); do system_path+=";C:\\Program Files\\Vendor $i\\bin"; done
[ ${#user_path} -ge 2000 ] && [ ${#system_path} -ge 2000 ] || fail "the test's PATHs are too short"
set_path "$user_key" "$user_path"
set_path "$system_key" "$system_path"

# For the user, by default: their own programs folder, their PATH.
install
folder=$(value_of "HKCU\\$uninstall" InstallLocation) || fail "no record in HKCU of the install"
case "$folder" in *\\AppData\\Local\\Programs\\lintora) ;; *) fail "installed in $folder" ;; esac
installed=$(winepath -u "$folder")
expect_path "$user_key" "$user_path;$folder" "installed for the user"
reg_query "$user_key" /v Path | grep -q REG_EXPAND_SZ || fail "the user's PATH lost its type"
expect_path "$system_key" "$system_path" "installed for the user"
has_key "HKLM\\$uninstall" && fail "an install for the user wrote HKLM"
for program in "$installed"/*.exe; do
  name=$(basename "$program")
  [ "$name" = Uninstall.exe ] || cmp -s "$program" "$(dirname "$setup")/$name" || fail "not installed: $name"
done
[ -f "$installed/Uninstall.exe" ] && [ -f "$installed/lintora-prompt.cmd" ] || fail "no Uninstall.exe or lintora-prompt.cmd"
for example in "$installed"/examples/*.bas; do
  name=$(basename "$example")
  options=$(sed -n 's/^# *lintora \(.*\) -o .*/\1/p' "$example" | head -n 1)
  sh cmake/wine-run.sh wine "$installed/lintora.exe" $options -o - "$example" 2>/dev/null | cmp - <("$linux_build/lintora" $options -o - "$example" 2>/dev/null) ||
    fail "the installed lintora converts $name otherwise"
done
# The lintora Command Prompt: the programs on PATH, in the user's own
# Documents\lintora with the examples copied there (a home of the test's own).
home=$(mktemp -d)
trap 'restore; rm -rf "$home"' EXIT
printf '@echo off\r\nset "USERPROFILE=%s"\r\ncall "%s\\lintora-prompt.cmd"\r\nlintora -o "my game.vz" examples\\hello.bas\r\n' \
  "$(winepath -w "$home")" "$folder" >"$home/try.cmd"
for try in 1 2 3; do
  wine cmd /c "$(winepath -w "$home/try.cmd")" >/dev/null 2>&1 || true
  [ -f "$home/Documents/lintora/my game.vz" ] && break
done
cmp -s "$home/Documents/lintora/my game.vz" <("$linux_build/lintora" -o - examples/hello.bas 2>/dev/null) ||
  fail "the lintora Command Prompt does not convert in Documents\lintora"
[ "$(ls "$home/Documents/lintora/examples")" = "$(ls "$installed/examples")" ] || fail "the examples were not copied"
# Apps: the icon, the size, the uninstaller.
[ "$(value_of "HKCU\\$uninstall" DisplayIcon)" = "$folder\\lintora.exe,0" ] || fail "DisplayIcon"
size=$(value_of "HKCU\\$uninstall" EstimatedSize) || fail "no EstimatedSize"
[ $((size)) -gt 1000 ] || fail "EstimatedSize $size"
value_of "HKCU\\$uninstall" UninstallString >/dev/null || fail "no UninstallString"
# Explorer's entries, each a command that names its installed program.
for entry in '.bas\shell\lintora.convert|Convert with lintora|lintora' '.vz\shell\lintora.list|List with lintora|lintora-list' \
  '.vz\shell\lintora.tape|Make a tape|lintora-tape'; do
  IFS='|' read -r key label program <<<"$entry"
  [ "$(default_of "HKCU\\$classes\\$key" || true)" = "$label" ] || fail "Explorer's $key is not \"$label\""
  command=$(default_of "HKCU\\$classes\\$key\\command" || true)
  [ "$command" = "\"$folder\\$program.exe\" \"%1\"" ] || fail "Explorer's $key runs: $command"
done
shell_folder() { value_of 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' "$1"; }
programs=$(winepath -u "$(shell_folder Programs)")
desktop=$(winepath -u "$(shell_folder Desktop)")
[ -f "$programs/lintora/lintora Command Prompt.lnk" ] && [ -f "$programs/lintora/lintora README.lnk" ] || fail "no Start-menu entries"
[ -e "$desktop/lintora Command Prompt.lnk" ] && fail "a desktop icon that was not asked for"

# A reinstall keeps the choice; another is taken when given, and kept in turn.
install
expect_path "$user_key" "$user_path;$folder" "reinstalled"
install /PATH=none /DESKTOP
expect_path "$user_key" "$user_path" "reinstalled with /PATH=none"
[ -f "$desktop/lintora Command Prompt.lnk" ] || fail "no desktop icon with /DESKTOP"
install
expect_path "$user_key" "$user_path" "reinstalled after /PATH=none"
[ -f "$desktop/lintora Command Prompt.lnk" ] || fail "a reinstall dropped the desktop icon"
install /PATH=all
expect_path "$user_key" "$user_path" "reinstalled with /PATH=all"
expect_path "$system_key" "$system_path;$folder" "reinstalled with /PATH=all"
if [ -n "$upgrade" ]; then
  # A later version over this one: the choices and every PATH entry kept.
  first_setup=$setup
  setup=$upgrade
  install
  setup=$first_setup
  later=$(value_of "HKCU\\$uninstall" DisplayVersion)
  [ "$later" != "$(value_of "HKCU\\$uninstall" DisplayName | sed 's/^lintora //')" ] && fail "DisplayName and DisplayVersion differ"
  version_of() { strings -el "$1" | sed -n 's/^lintora \(.*\) setup$/\1/p' | head -n 1; }
  [ "$later" = "$(version_of "$upgrade")" ] && [ "$later" != "$(version_of "$setup")" ] ||
    fail "the upgrade's version, not the earlier one, is recorded: $later"
  expect_path "$user_key" "$user_path" "upgraded"
  expect_path "$system_key" "$system_path;$folder" "upgraded"
  [ -f "$desktop/lintora Command Prompt.lnk" ] || fail "an upgrade dropped the desktop icon"
fi
install /path=USER
expect_path "$user_key" "$user_path;$folder" "reinstalled with /path=USER"
expect_path "$system_key" "$system_path" "reinstalled with /PATH=user"
uninstall "$installed"
expect_path "$user_key" "$user_path" "uninstalled"
expect_path "$system_key" "$system_path" "uninstalled"
[ -e "$desktop/lintora Command Prompt.lnk" ] || [ -e "$programs/lintora" ] && fail "shortcuts left behind"
for key in "HKCU\\$uninstall" "HKCU\\$classes\\.bas" "HKCU\\$classes\\.vz" 'HKCU\Software\the lintora developers' \
  'HKLM\Software\the lintora developers'; do
  has_key "$key" && fail "left in the registry: $key"
done

# Where the user had no PATH value, none is left.
wine reg delete "$user_key" /v Path /f >/dev/null
install
expect_path "$user_key" "$folder" "installed with no user PATH"
uninstall "$installed"
value_of "$user_key" Path >/dev/null && fail "an empty user PATH value left behind"
# A PATH of REG_SZ stays one.
wine reg add "$user_key" /v Path /t REG_SZ /d "$user_path" /f >/dev/null
install
expect_path "$user_key" "$user_path;$folder" "installed with a PATH of REG_SZ"
reg_query "$user_key" /v Path | grep -q 'REG_SZ' || fail "a PATH of REG_SZ changed its type"
uninstall "$installed"
expect_path "$user_key" "$user_path" "uninstalled with a PATH of REG_SZ"
# A PATH ending in a separator, as Windows' own user PATH does, is the same
# after the uninstall.
set_path "$user_key" "$user_path;"
install
expect_path "$user_key" "$user_path;$folder;" "installed with a PATH ending in ;"
uninstall "$installed"
expect_path "$user_key" "$user_path;" "uninstalled with a PATH ending in ;"
# A folder on PATH before lintora's install stays there after its uninstall.
set_path "$user_key" "$user_path;$folder"
install
expect_path "$user_key" "$user_path;$folder" "installed with the folder on PATH already"
uninstall "$installed"
expect_path "$user_key" "$user_path;$folder" "uninstalled with the folder on PATH before"
set_path "$user_key" "$user_path"

# A PATH that cannot be read as text is left as it was, and said so (status 1).
wine reg add "$user_key" /v Path /t REG_DWORD /d 7 /f >/dev/null
for try in 1 2 3; do
  status=0
  wine "$setup" /S || status=$?
  wineserver -w
  [ -f "$installed/Uninstall.exe" ] && break
done
[ "$status" = 1 ] || fail "an unreadable PATH: setup ended with status $status"
[ "$(value_of "$user_key" Path)" = 0x7 ] || fail "an unreadable PATH was changed"
[ "$(value_of "HKCU\\$uninstall" LintoraPath)" = none ] || fail "an unreadable PATH was recorded as changed"
uninstall "$installed"
[ "$(value_of "$user_key" Path)" = 0x7 ] || fail "the uninstaller changed an unreadable PATH"
set_path "$user_key" "$user_path"
reg_query "$user_key" /v Path | grep -q REG_EXPAND_SZ || fail "PATH lost its type"

# For all users: Program Files, the PATH of all users.
install /ALLUSERS
folder=$(value_of "HKLM\\$uninstall" InstallLocation) || fail "no record in HKLM of the install for all users"
[ "$folder" = 'C:\Program Files\lintora' ] || fail "installed for all users in $folder"
installed=$(winepath -u "$folder")
expect_path "$system_key" "$system_path;$folder" "installed for all users"
expect_path "$user_key" "$user_path" "installed for all users"
[ "$(default_of "HKLM\\$classes\\.bas\\shell\\lintora.convert")" = "Convert with lintora" ] ||
  fail "no Explorer entries for all users"
install
[ "$(value_of "HKLM\\$uninstall" InstallLocation)" = "$folder" ] || fail "a reinstall moved the install for all users"
has_key "HKCU\\$uninstall" && fail "a reinstall over an install for all users made one for the user"
expect_path "$system_key" "$system_path;$folder" "reinstalled for all users"
uninstall "$installed"
expect_path "$system_key" "$system_path" "uninstalled for all users"
expect_path "$user_key" "$user_path" "uninstalled for all users"
for key in "HKLM\\$uninstall" "HKLM\\$classes\\.bas\\shell\\lintora.convert" "HKLM\\$classes\\.vz\\shell\\lintora.list"; do
  has_key "$key" && fail "left in the registry: $key"
done

# A wrong switch is refused, and nothing is installed.
status=0
wine "$setup" /S /PATH=everyone || status=$?
wineserver -w
[ "$status" = 2 ] || fail "/PATH=everyone ended with status $status"
has_key "HKCU\\$uninstall" && fail "/PATH=everyone installed"
echo "installer: every PATH entry kept; install, reinstall${upgrade:+, upgrade} and uninstall for the user and for all users"
