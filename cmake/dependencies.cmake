# zlib, libzip and expat. The Windows build links static libzip and expat
# that cmake/static-deps.sh cross-builds from Debian's source packages, and
# Debian's libz-mingw-w64-dev. The native builds take zlib and expat from
# Debian's -dev packages and a static libzip that the same script builds
# natively: Debian's shared one loads libcrypto into every run.
# Builds the libraries of cmake/static-deps.sh TARGET into PREFIX where one of
# the files given after them is missing: once, here, so that a fresh clone
# configures with nothing run by hand.
function(quorvath_static_deps target prefix)
  foreach(lib IN LISTS ARGN)
    if(NOT EXISTS "${lib}")
      message(STATUS "Building static libraries (${target}) into ${prefix} (once; up to a few minutes)")
      execute_process(COMMAND "${PROJECT_SOURCE_DIR}/cmake/static-deps.sh" ${target} "${prefix}"
                      RESULT_VARIABLE static_deps_result)
      if(NOT static_deps_result EQUAL 0)
        message(FATAL_ERROR "The static libraries in ${prefix} are missing and could not be built. "
                            "Install the packages with tools/setup, then run: cmake/static-deps.sh ${target}")
      endif()
      break()
    endif()
  endforeach()
endfunction()

add_library(quorvath_deps INTERFACE)
if(WIN32)
  set(QUORVATH_MINGW_PREFIX "${PROJECT_SOURCE_DIR}/build/mingw-deps" CACHE PATH "Cross-built libzip and expat")
  set(mingw_libs "${QUORVATH_MINGW_PREFIX}/lib/libzip.a" "${QUORVATH_MINGW_PREFIX}/lib/libexpat.a")
  quorvath_static_deps(mingw "${QUORVATH_MINGW_PREFIX}" ${mingw_libs})
  target_include_directories(quorvath_deps INTERFACE "${QUORVATH_MINGW_PREFIX}/include")
  target_link_libraries(quorvath_deps INTERFACE ${mingw_libs} z bcrypt advapi32)
  # libzip's installed zipconf.h defines ZIP_STATIC itself.
  target_compile_definitions(quorvath_deps INTERFACE XML_STATIC)
else()
  set(QUORVATH_NATIVE_PREFIX "${PROJECT_SOURCE_DIR}/build/native-deps" CACHE PATH "Natively built static libzip")
  quorvath_static_deps(native "${QUORVATH_NATIVE_PREFIX}" "${QUORVATH_NATIVE_PREFIX}/lib/libzip.a")
  find_package(ZLIB REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
  # Before the system's include folders, where libzip-dev's zip.h may also be.
  target_include_directories(quorvath_deps BEFORE INTERFACE "${QUORVATH_NATIVE_PREFIX}/include")
  target_link_libraries(quorvath_deps INTERFACE "${QUORVATH_NATIVE_PREFIX}/lib/libzip.a" ZLIB::ZLIB
                                                PkgConfig::EXPAT)
endif()
