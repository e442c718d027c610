@echo off
rem Rebuilds the Top 10 bulletins; Task Scheduler runs it every night (see
rem WINDOWS.TXT).  Keep it in the ZARN_TOP folder, beside ZARN_TOP.EXE,
rem ZARN_TOP.CFG and EXCLUDE.DAT.  Each day gets its own log in LOGS\.
cd /d "%~dp0"
if not exist LOGS\NUL mkdir LOGS
rem The date as the system writes it, made fit for a file name.
set STAMP=%DATE%
set STAMP=%STAMP:/=-%
set STAMP=%STAMP:.=-%
set STAMP=%STAMP: =_%
set LOG=LOGS\ZARN_TOP-%STAMP%.LOG
echo == %DATE% %TIME% >>"%LOG%"
rem No keyboard at night: NUL as input, so a missing ZARN_TOP.CFG ends the
rem run (status 255) instead of waiting for keys.
ZARN_TOP.EXE -ALL <NUL >>"%LOG%" 2>&1
if errorlevel 1 goto failed
echo ZARN_TOP -ALL: bulletins written >>"%LOG%"
exit /b 0
:failed
set STATUS=%ERRORLEVEL%
echo ZARN_TOP -ALL ended with status %STATUS%, see the lines above >>"%LOG%"
exit /b %STATUS%
