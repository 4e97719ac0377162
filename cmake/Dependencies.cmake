# Every third-party library comes from Debian; V8 comes from the unpacked libnode packages under .deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(UV REQUIRED IMPORTED_TARGET libuv)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XFT REQUIRED IMPORTED_TARGET xft)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
# Boost.Container's polymorphic memory resources (the custom pipeline's graphs) are compiled into its library.
find_package(Boost 1.74 REQUIRED COMPONENTS container)

find_path(CONCURRENTQUEUE_INCLUDE concurrentqueue.h PATH_SUFFIXES concurrentqueue/moodycamel concurrentqueue REQUIRED)
add_library(qz_dep_concurrentqueue INTERFACE)
target_include_directories(qz_dep_concurrentqueue SYSTEM INTERFACE "${CONCURRENTQUEUE_INCLUDE}")

find_path(RAPIDJSON_INCLUDE rapidjson/document.h REQUIRED)
find_path(MESHOPT_INCLUDE meshoptimizer.h REQUIRED)
find_library(MESHOPT_LIB meshoptimizer REQUIRED)
find_path(TETGEN_INCLUDE tetgen.h PATH_SUFFIXES tetgen REQUIRED)
find_library(TETGEN_LIB NAMES tet REQUIRED)

# V8 10.2: headers and library unpacked by scripts/setup.sh. The machine's /usr/include/node holds another
# V8's headers, so only this prefix is ever on the include path.
set(QZ_V8_PREFIX "${CMAKE_SOURCE_DIR}/.deps/libnode" CACHE PATH "Unpacked libnode108 + libnode-dev")
set(QZ_V8_INCLUDE "${QZ_V8_PREFIX}/usr/include/node")
set(QZ_V8_LIBDIR "${QZ_V8_PREFIX}/usr/lib/x86_64-linux-gnu")
if(NOT EXISTS "${QZ_V8_INCLUDE}/v8-version.h" OR NOT EXISTS "${QZ_V8_LIBDIR}/libnode.so.108")
  message(FATAL_ERROR "V8 not found under ${QZ_V8_PREFIX}; run scripts/setup.sh first")
endif()
file(STRINGS "${QZ_V8_INCLUDE}/v8-version.h" _qz_v8_major REGEX "#define V8_MAJOR_VERSION")
if(NOT _qz_v8_major MATCHES " 10$")
  message(FATAL_ERROR "expected V8 10.x in ${QZ_V8_INCLUDE}, found ${_qz_v8_major}")
endif()
# An imported shared library: executables in the build tree find it through their build RUNPATH, installed ones
# through their own (see app/CMakeLists.txt).
add_library(qz_dep_v8 SHARED IMPORTED GLOBAL)
set_target_properties(qz_dep_v8 PROPERTIES
  IMPORTED_LOCATION "${QZ_V8_LIBDIR}/libnode.so.108"
  IMPORTED_SONAME "libnode.so.108"
  INTERFACE_INCLUDE_DIRECTORIES "${QZ_V8_INCLUDE}")
