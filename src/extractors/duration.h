#pragma once
#include <string>

// A play time as the readable reading shows it: below 30 seconds with two
// decimals ("12.34 s"), from there on rounded to whole seconds as H:MM:SS
// ("0:03:25"). A negative, infinite or NaN time, or one too large to count in
// whole seconds, gives empty text: the caller then writes no key.
std::string durationText(double seconds);
