# Run by `cmake --install` for each program: installs its desktop entry with an Exec the desktop can
# start right away. The desktop looks the program up in its session's PATH, which holds the standard
# folders but not necessarily the prefix's (a home folder's ~/.local/bin joins PATH only at the next
# login, and only if it existed then): outside the standard folders the entry names the installed
# program by its full path. Known only now, when the prefix is.
# In: ENTRY (the entry of res/), ID, PROGRAM, BINDIR and DATADIR (as GNUInstallDirs gives them),
# STAGE (a folder of the build for the rewritten entry).
cmake_policy(VERSION 3.20)
foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    set(${dir}_FULL "${${dir}}")
  else()
    set(${dir}_FULL "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
  cmake_path(NORMAL_PATH ${dir}_FULL)
  string(REGEX REPLACE "(.)/$" "\\1" ${dir}_FULL "${${dir}_FULL}")
endforeach()

if(BINDIR_FULL MATCHES "^(/usr|/usr/local)?/bin$")
  set(exec "${PROGRAM}")
else()
  set(exec "${BINDIR_FULL}/${PROGRAM}")
  if(exec MATCHES "[\n\r\t]")
    message(FATAL_ERROR "${ID}.desktop: a desktop entry cannot name the program ${exec}")
  endif()
  # the entry's quoting: words with a reserved character in double quotes, in which ", `, $ and \ are
  # escaped; then the key's own escapes (\ doubled, % doubled)
  if(NOT exec MATCHES "^[A-Za-z0-9_./+,:=@-]+$")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
  endif()
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "%" "%%" exec "${exec}")
endif()

file(READ "${ENTRY}" text)
string(REPLACE "\nExec=${PROGRAM} " "\nExec=${exec} " text "${text}")
string(REPLACE "\nExec=${PROGRAM}\n" "\nExec=${exec}\n" text "${text}")
string(FIND "${text}" "\nExec=${exec}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${ENTRY}: no Exec line that starts ${PROGRAM}")
endif()
file(MAKE_DIRECTORY "${STAGE}")
file(WRITE "${STAGE}/${ID}.desktop" "${text}")
file(INSTALL DESTINATION "${DATADIR_FULL}/applications" TYPE FILE FILES "${STAGE}/${ID}.desktop")
