@echo off
w32tm /resync /nowait
