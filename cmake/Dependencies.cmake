# Every dependency is a Debian package installed by scripts/setup; nothing is downloaded at build time.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)

# wxWidgets 3.2 (GTK 3) as one interface target: figures::wx
find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl aui html adv xml core base)
add_library(figures_wx INTERFACE)
target_include_directories(figures_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(figures_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(figures_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(figures_wx INTERFACE ${wxWidgets_LIBRARIES} OpenGL::GL)
add_library(figures::wx ALIAS figures_wx)

# FLTK 1.3 with its OpenGL part, from fltk-config (never -lglut: FLTK has its own GLUT emulation), and
# libOpenGL and GLU's library without libGLX (OpenGL::GLU would bring it): fltk_gl makes the GLX calls
find_program(FLTK_CONFIG fltk-config REQUIRED)
execute_process(COMMAND ${FLTK_CONFIG} --use-gl --use-images --cxxflags
  OUTPUT_VARIABLE FLTK_CXXFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${FLTK_CONFIG} --use-gl --use-images --ldflags
  OUTPUT_VARIABLE FLTK_LDFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(FLTK_CXXFLAGS UNIX_COMMAND "${FLTK_CXXFLAGS}")
separate_arguments(FLTK_LDFLAGS UNIX_COMMAND "${FLTK_LDFLAGS}")
add_library(figures_fltk INTERFACE)
target_compile_options(figures_fltk INTERFACE ${FLTK_CXXFLAGS})
target_link_libraries(figures_fltk INTERFACE ${FLTK_LDFLAGS} OpenGL::OpenGL ${OPENGL_glu_LIBRARY})
add_library(figures::fltk ALIAS figures_fltk)
