# The Windows program: the window layer and the app as one library (so the
# window tests link the very code the program runs) plus the entry point.
enable_language(RC)

file(GLOB winapi_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../src/winapi/*.cpp)
file(GLOB app_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../src/app/*.cpp)
list(FILTER app_src EXCLUDE REGEX "/main\\.cpp$")

# An object library: whatever links it directly gets every object, the
# manifest resource included, so the tests run with common controls 6 too.
add_library(quorvath_app OBJECT ${winapi_src} ${app_src} ${CMAKE_CURRENT_LIST_DIR}/../src/app/quorvath.rc)
target_link_libraries(quorvath_app PUBLIC quorvath_core comctl32 shell32 ole32 uuid)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/../src/app/quorvath.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/../src/app/quorvath.manifest;${CMAKE_CURRENT_LIST_DIR}/../src/app/quorvath.ico")

add_executable(quorvath WIN32 ${CMAKE_CURRENT_LIST_DIR}/../src/app/main.cpp)
target_link_libraries(quorvath PRIVATE quorvath_app)
target_link_options(quorvath PRIVATE -municode)
