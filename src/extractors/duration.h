#pragma once
#include <string>

// A play time as the common reference readers show it: below 30 seconds with
// two decimals ("12.34 s"), else rounded to whole seconds as "H:MM:SS"
// ("0:03:25"). A negative, NaN or infinite time gives an empty text, and the
// caller writes no key.
std::string durationText(double seconds);
