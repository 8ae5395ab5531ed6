#pragma once
#include <string>
#include <string_view>

// The name of an ID3 version 1 genre byte: the list of 0-191 with the Winamp
// extensions; nullptr for any other number (255 means no genre).
const char* id3v1GenreName(unsigned number);

// One genre value of a TCON frame, decoded: references to the version 1 list
// ("(17)", "(17)Rock", "17", "RX", "CR", "(RX)") become names, several joined
// by " / "; a refinement that differs from them follows; free text stays.
std::string tconGenre(std::string_view value);
