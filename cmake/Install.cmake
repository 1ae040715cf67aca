# The programs' one shape (figures_add_program), their install rules (GNUInstallDirs) and their icons
# drawn once from <folder>/res/<program>.svg.
include(GNUInstallDirs)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

# Every program is known to the desktop by one identifier: its desktop entry, icon and metainfo.
set(FIGURES_ID_PREFIX "org.figures.")
set(FIGURES_ICON_SIZES 16 32 48 64 128 256)
# An installed program finds its data from its own place, so that a prefix can be moved.
file(RELATIVE_PATH FIGURES_BIN_TO_DATA "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}")

# The README's removal takes away the folders the install made and no other: before its first file,
# the install writes down which of its folders do not exist yet (RecordFolders.cmake) in
# install_folders.txt. The folders are known when every program has been added.
install(CODE "include([[${CMAKE_BINARY_DIR}/install_folders.cmake]])")
function(figures_install_folders)
  set_property(GLOBAL APPEND PROPERTY FIGURES_INSTALL_FOLDERS ${ARGN})
endfunction()
function(figures_write_install_folders)
  get_property(folders GLOBAL PROPERTY FIGURES_INSTALL_FOLDERS)
  list(REMOVE_DUPLICATES folders)
  file(WRITE ${CMAKE_BINARY_DIR}/install_folders.cmake "set(FOLDERS [[${folders}]])
set(RECORD [[${CMAKE_BINARY_DIR}/install_folders.txt]])
include([[${PROJECT_SOURCE_DIR}/cmake/RecordFolders.cmake]])\n")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL figures_write_install_folders)

# figures_program_icon(LIBRARY NAME SVG): PNGs of every size drawn from SVG at build time, and a
# library holding them (figures/program_icon.h) for the windows' own icons.
function(figures_program_icon library name svg)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(pngs)
  foreach(size IN LISTS FIGURES_ICON_SIZES)
    set(png ${dir}/${size}/${name}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  set(source ${dir}/${name}_icon.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DOUT=${source} "-DSIZES=${FIGURES_ICON_SIZES}" "-DPNGS=${pngs}"
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedIcon.cmake
    DEPENDS ${pngs} ${PROJECT_SOURCE_DIR}/cmake/EmbedIcon.cmake VERBATIM)
  add_library(${library} STATIC ${source})
  target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR}/cmake/icon/include)
  add_library(figures::${library} ALIAS ${library})
endfunction()

# figures_install_program(NAME [MIME] [DATA files...]): the program, its desktop entry (its Exec made
# for the prefix by InstallEntry.cmake), metainfo, icons and man page from res/, its MIME package
# (res/NAME.mime.xml) and its run-time data (under share/NAME).
function(figures_install_program name)
  cmake_parse_arguments(P "MIME" "" "DATA" ${ARGN})
  set(res ${CMAKE_CURRENT_SOURCE_DIR}/res)
  set(id ${FIGURES_ID_PREFIX}${name})
  set(share ${CMAKE_INSTALL_DATADIR})
  figures_install_folders(${CMAKE_INSTALL_BINDIR} ${share}/applications ${share}/metainfo
                          ${share}/icons/hicolor/scalable/apps ${CMAKE_INSTALL_MANDIR}/man1)
  foreach(size IN LISTS FIGURES_ICON_SIZES)
    figures_install_folders(${share}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  if(P_MIME)
    figures_install_folders(${share}/mime/packages)
  endif()
  if(P_DATA)
    figures_install_folders(${share}/${name})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(CODE "set(ENTRY [[${res}/${name}.desktop]])
    set(ID ${id})
    set(PROGRAM ${name})
    set(BINDIR [[${CMAKE_INSTALL_BINDIR}]])
    set(DATADIR [[${CMAKE_INSTALL_DATADIR}]])
    set(STAGE [[${CMAKE_CURRENT_BINARY_DIR}/entry]])
    include([[${PROJECT_SOURCE_DIR}/cmake/InstallEntry.cmake]])")
  install(FILES ${res}/${name}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          RENAME ${id}.metainfo.xml)
  install(FILES ${res}/${name}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${id}.svg)
  foreach(size IN LISTS FIGURES_ICON_SIZES)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}/${name}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${id}.png)
  endforeach()
  # Debian keeps manual pages compressed
  set(man ${CMAKE_CURRENT_BINARY_DIR}/${name}.1.gz)
  add_custom_command(OUTPUT ${man} COMMAND ${GZIP} -9nc ${res}/${name}.1 > ${man} DEPENDS ${res}/${name}.1)
  add_custom_target(${name}_man ALL DEPENDS ${man})
  install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(P_MIME)
    install(FILES ${res}/${name}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${id}.xml)
  endif()
  if(P_DATA)
    install(FILES ${P_DATA} DESTINATION ${CMAKE_INSTALL_DATADIR}/${name})
  endif()
endfunction()

# figures_add_program(NAME LIBRARY library [MIME] [HELP page]): in a program's folder, the program NAME
# of cmake/programs.txt: ui/main.cpp linked with LIBRARY (the program's interface, which links
# figures::NAME_icon: the icon drawn from res/NAME.svg), its help page (res/PAGE) beside it, its install
# rules (figures_install_program; MIME installs res/NAME.mime.xml) and its tests/ folder.
function(figures_add_program name)
  cmake_parse_arguments(P "MIME" "LIBRARY;HELP" "" ${ARGN})
  list(FIND FIGURES_PROGRAMS ${name} at)
  if(at EQUAL -1)
    message(FATAL_ERROR "figures_add_program(${name}): not a program of cmake/programs.txt")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(GET FIGURES_PROGRAM_FOLDERS ${at} listed)
  if(NOT folder STREQUAL listed)
    message(FATAL_ERROR "figures_add_program(${name}): cmake/programs.txt puts it in ${listed}, not ${folder}")
  endif()
  if(NOT P_LIBRARY)
    message(FATAL_ERROR "figures_add_program(${name}): no LIBRARY")
  endif()
  figures_program_icon(${name}_icon ${name} ${CMAKE_CURRENT_SOURCE_DIR}/res/${name}.svg)
  add_executable(${name} ui/main.cpp)
  target_link_libraries(${name} PRIVATE ${P_LIBRARY})
  set(install)
  if(P_MIME)
    list(APPEND install MIME)
  endif()
  if(P_HELP)
    add_custom_command(TARGET ${name} POST_BUILD COMMAND ${CMAKE_COMMAND} -E copy_if_different
      ${CMAKE_CURRENT_SOURCE_DIR}/res/${P_HELP} $<TARGET_FILE_DIR:${name}>/${P_HELP})
    list(APPEND install DATA res/${P_HELP})
  endif()
  figures_install_program(${name} ${install})
  if(BUILD_TESTING AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
  endif()
endfunction()
