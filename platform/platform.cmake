# Link flags of the platform layers (included by the top-level CMakeLists).
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
target_link_libraries(velmora_platform PUBLIC PkgConfig::SECRET PkgConfig::PIXBUF)
