#pragma once
#include <string>
#include <vector>

#include "analysis/meta.h"

// A value of the run summary as a filter: the files whose readable value
// under one of Keys, trimmed, equals Value. Camera Make and Camera Model
// count as the one value they make joined by a space, as the summary counts
// them.
struct ValueMatch {
    std::string Value;
    std::vector<std::string> Keys;
};

bool holdsValue(const Meta& m, const ValueMatch& match);

// How the filter box shows the match: "Artist, Author: Ann Lee".
std::string describeMatch(const ValueMatch& match);
