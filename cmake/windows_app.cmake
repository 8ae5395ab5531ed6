# The Windows program: the window layer and the app as one library (so the
# window tests link the very code the program runs) plus the entry point.
enable_language(RC)

file(GLOB winapi_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../src/winapi/*.cpp)
file(GLOB app_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../src/app/*.cpp)
list(FILTER app_src EXCLUDE REGEX "/main\\.cpp$")
# The portable parts come from quorvath_model.
list(FILTER app_src EXCLUDE REGEX "/resulttable\\.cpp$")

# An object library: whatever links it directly gets every object, the
# manifest resource included, so the tests run with common controls 6 too.
set(quorvath_rc ${CMAKE_CURRENT_LIST_DIR}/../src/app/quorvath.rc)
# The version resource and the manifest take the version set in project();
# the resource compiler finds both in the generated folder.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version_rc.h.in generated/quorvath_version_rc.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../src/app/quorvath.manifest.in generated/quorvath.manifest @ONLY)
add_library(quorvath_app OBJECT ${winapi_src} ${app_src} ${quorvath_rc})
target_link_libraries(quorvath_app PUBLIC quorvath_model quorvath_core comctl32 shell32 ole32 uuid windowscodecs shlwapi)
set_source_files_properties(${quorvath_rc} PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/generated/quorvath.manifest;${CMAKE_BINARY_DIR}/generated/quorvath_version_rc.h;${CMAKE_CURRENT_LIST_DIR}/../src/app/quorvath.ico")

# The command-line front end carries the same manifest (long paths) and a
# version resource of its own name.
if(TARGET quorvath-cli)
  target_sources(quorvath-cli PRIVATE ${quorvath_rc})
  target_compile_definitions(quorvath-cli PRIVATE $<$<COMPILE_LANGUAGE:RC>:QUORVATH_RC_CLI>)
endif()

add_executable(quorvath WIN32 ${CMAKE_CURRENT_LIST_DIR}/../src/app/main.cpp)
target_link_libraries(quorvath PRIVATE quorvath_app)
target_link_options(quorvath PRIVATE -municode)
