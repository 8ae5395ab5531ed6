#pragma once
#include <windows.h>

#include <cstddef>

struct MainWindow;

// Open and Open Containing Folder on every selected row. Above
// openWithoutAsking rows the user is asked first. Containing folders are
// shown once each, with the first selected file of each selected.
inline constexpr size_t openWithoutAsking = 10;
void openSelectedRows(const MainWindow& mw);
void showSelectedRowsInFolders(const MainWindow& mw);
