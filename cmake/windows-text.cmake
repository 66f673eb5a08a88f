# Copies a UTF-8 text file into the form that Windows Notepad shows right on every
# Windows version: a UTF-8 byte-order mark and CR LF line ends.
#   cmake -DIN=source.txt -DOUT=copy.txt -P windows-text.cmake
# The source may have LF or CR LF line ends and may already begin with the mark;
# the copy ends with a line end.
if(NOT DEFINED IN OR NOT DEFINED OUT)
  message(FATAL_ERROR "usage: cmake -DIN=<file> -DOUT=<file> -P windows-text.cmake")
endif()

file(READ "${IN}" text)
string(ASCII 239 187 191 bom)
string(REGEX REPLACE "^${bom}" "" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX REPLACE "\n+$" "" text "${text}")
string(APPEND text "\n")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${bom}${text}")
