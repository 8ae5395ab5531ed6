# zlib, libzip and expat. The native build uses Debian's -dev packages; the
# Windows build links static libzip and expat that cmake/mingw-deps.sh
# cross-builds from Debian's source packages, and Debian's libz-mingw-w64-dev.
add_library(quorvath_deps INTERFACE)
if(WIN32)
  set(QUORVATH_MINGW_PREFIX "${PROJECT_SOURCE_DIR}/build/mingw-deps" CACHE PATH "Cross-built libzip and expat")
  set(mingw_libs "${QUORVATH_MINGW_PREFIX}/lib/libzip.a" "${QUORVATH_MINGW_PREFIX}/lib/libexpat.a")
  foreach(lib IN LISTS mingw_libs)
    if(NOT EXISTS "${lib}")
      # Built once, here, so that a fresh clone configures with nothing run by hand.
      message(STATUS "Cross-building libzip and expat into ${QUORVATH_MINGW_PREFIX} (once; a few minutes)")
      execute_process(COMMAND "${PROJECT_SOURCE_DIR}/cmake/mingw-deps.sh" "${QUORVATH_MINGW_PREFIX}"
                      RESULT_VARIABLE mingw_deps_result)
      if(NOT mingw_deps_result EQUAL 0)
        message(FATAL_ERROR "The cross-built libzip and expat are missing and could not be built. "
                            "Install the packages with tools/setup, then run: cmake/mingw-deps.sh")
      endif()
      break()
    endif()
  endforeach()
  target_include_directories(quorvath_deps INTERFACE "${QUORVATH_MINGW_PREFIX}/include")
  target_link_libraries(quorvath_deps INTERFACE ${mingw_libs} z bcrypt advapi32)
  # libzip's installed zipconf.h defines ZIP_STATIC itself.
  target_compile_definitions(quorvath_deps INTERFACE XML_STATIC)
else()
  find_package(ZLIB REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
  target_link_libraries(quorvath_deps INTERFACE ZLIB::ZLIB PkgConfig::LIBZIP PkgConfig::EXPAT)
endif()
