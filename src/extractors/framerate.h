#pragma once
#include <string>

// Frames per second with at most three decimals, trailing zeros dropped
// ("25", "29.97", "23.976"); empty for a rate that is not positive and finite.
std::string frameRateText(double fps);
