@echo off
rem The lintora Command Prompt: lintora's programs on PATH, in a folder of
rem your own (Documents\lintora), where the examples are copied the first time.
set "PATH=%~dp0;%PATH%"
set "LINTORA_WORK=%USERPROFILE%\Documents\lintora"
if exist "%LINTORA_WORK%\examples\" goto ready
mkdir "%LINTORA_WORK%\examples" 2>nul
copy "%~dp0examples\*.bas" "%LINTORA_WORK%\examples\" >nul
:ready
cd /d "%LINTORA_WORK%"
echo lintora @VERSION@: its programs work here, in %LINTORA_WORK%.
echo Try:  lintora -o hello.vz examples\hello.bas
echo Each program's options: lintora --help (the manuals: "%~dp0man").
