# zlib, libzip and expat. The Windows build links static libzip and expat
# that cmake/static-deps.sh cross-builds from Debian's source packages, and
# Debian's libz-mingw-w64-dev. The native builds take zlib and expat from
# Debian's -dev packages and a static libzip that the same script builds
# natively: Debian's shared one loads libcrypto into every run.
add_library(quorvath_deps INTERFACE)
if(WIN32)
  set(QUORVATH_MINGW_PREFIX "${PROJECT_SOURCE_DIR}/build/mingw-deps" CACHE PATH "Cross-built libzip and expat")
  set(mingw_libs "${QUORVATH_MINGW_PREFIX}/lib/libzip.a" "${QUORVATH_MINGW_PREFIX}/lib/libexpat.a")
  foreach(lib IN LISTS mingw_libs)
    if(NOT EXISTS "${lib}")
      # Built once, here, so that a fresh clone configures with nothing run by hand.
      message(STATUS "Cross-building libzip and expat into ${QUORVATH_MINGW_PREFIX} (once; a few minutes)")
      execute_process(COMMAND "${PROJECT_SOURCE_DIR}/cmake/static-deps.sh" mingw "${QUORVATH_MINGW_PREFIX}"
                      RESULT_VARIABLE mingw_deps_result)
      if(NOT mingw_deps_result EQUAL 0)
        message(FATAL_ERROR "The cross-built libzip and expat are missing and could not be built. "
                            "Install the packages with tools/setup, then run: cmake/static-deps.sh mingw")
      endif()
      break()
    endif()
  endforeach()
  target_include_directories(quorvath_deps INTERFACE "${QUORVATH_MINGW_PREFIX}/include")
  target_link_libraries(quorvath_deps INTERFACE ${mingw_libs} z bcrypt advapi32)
  # libzip's installed zipconf.h defines ZIP_STATIC itself.
  target_compile_definitions(quorvath_deps INTERFACE XML_STATIC)
else()
  set(QUORVATH_NATIVE_PREFIX "${PROJECT_SOURCE_DIR}/build/native-deps" CACHE PATH "Natively built static libzip")
  if(NOT EXISTS "${QUORVATH_NATIVE_PREFIX}/lib/libzip.a")
    message(STATUS "Building a static libzip into ${QUORVATH_NATIVE_PREFIX} (once)")
    execute_process(COMMAND "${PROJECT_SOURCE_DIR}/cmake/static-deps.sh" native "${QUORVATH_NATIVE_PREFIX}"
                    RESULT_VARIABLE native_deps_result)
    if(NOT native_deps_result EQUAL 0)
      message(FATAL_ERROR "The static libzip is missing and could not be built. "
                          "Install the packages with tools/setup, then run: cmake/static-deps.sh native")
    endif()
  endif()
  find_package(ZLIB REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
  # Before the system's include folders, where libzip-dev's zip.h may also be.
  target_include_directories(quorvath_deps BEFORE INTERFACE "${QUORVATH_NATIVE_PREFIX}/include")
  target_link_libraries(quorvath_deps INTERFACE "${QUORVATH_NATIVE_PREFIX}/lib/libzip.a" ZLIB::ZLIB
                                                PkgConfig::EXPAT)
endif()
