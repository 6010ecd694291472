@echo off
del /q /s %SystemRoot%\Temp\*
