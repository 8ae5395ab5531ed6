#pragma once
#include <windows.h>

#include <cstddef>

struct MainWindow;

// The filter's search texts are made ahead on the window thread, a slice of
// rows at each tick of this timer, so that the first key typed into the
// filter box over 100,000 rows does not keep the window silent.
inline constexpr UINT_PTR searchTextTimer = 3;
inline constexpr size_t searchTextSlice = 10000;
// Starts the timer when some rows have no search text yet.
void prepareSearchTextLater(MainWindow& mw);
// One tick: true when nothing is left to make (the timer can stop).
bool prepareSearchTextSlice(MainWindow& mw);
