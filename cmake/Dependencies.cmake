# Every outside library comes from a Debian package that scripts/setup.sh installs.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(spdlog REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(SQLite3 REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswscale libswresample)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
# The camera capture stand-in reads QR symbols from its frames; the tests draw sticker codes.
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

add_library(tessara_deps_foundation INTERFACE)
target_include_directories(tessara_deps_foundation INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(tessara_deps_foundation INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED SPDLOG_FMT_EXTERNAL)
target_link_libraries(tessara_deps_foundation INTERFACE nlohmann_json::nlohmann_json spdlog::spdlog Threads::Threads)
add_library(tessara::deps::foundation ALIAS tessara_deps_foundation)

add_library(tessara_deps_icu INTERFACE)
target_link_libraries(tessara_deps_icu INTERFACE ICU::i18n ICU::uc ICU::data)
add_library(tessara::deps::icu ALIAS tessara_deps_icu)

add_library(tessara::deps::ffmpeg ALIAS PkgConfig::FFMPEG)
add_library(tessara::deps::cairo ALIAS PkgConfig::CAIRO)
add_library(tessara::deps::turbojpeg ALIAS PkgConfig::TURBOJPEG)
add_library(tessara::deps::openal ALIAS PkgConfig::OPENAL)
add_library(tessara::deps::zbar ALIAS PkgConfig::ZBAR)
add_library(tessara::deps::qrencode ALIAS PkgConfig::QRENCODE)

# Pictures the repository does not ship are drawn from the Material Design icon font at run time
# (resources/images/pictures.json); without it they fall back to neutral shapes.
if(NOT EXISTS "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")
  message(WARNING "fonts-material-design-icons-iconfont is not installed: pictures draw as neutral shapes")
endif()

# Test peers speak HTTP and HTTPS through cpp-httplib (Debian builds it as a shared library with
# OpenSSL support; its pkg-config file carries the matching definitions).
add_library(tessara_deps_httplib INTERFACE)
target_link_libraries(tessara_deps_httplib INTERFACE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
add_library(tessara::deps::httplib ALIAS tessara_deps_httplib)
