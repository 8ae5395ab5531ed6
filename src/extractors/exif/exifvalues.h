#pragma once
#include <cstdint>
#include <string>

#include "extractors/source/bytes.h"

// The values of EXIF entries as text: the exact reading's forms and the
// decoded reading's, from the bytes of one entry's value.
namespace exifvalue {

// TIFF 6.0 §2 field types that are wider than one byte. Every other type,
// signed short, float and double included, counts one byte per unit here.
constexpr uint16_t typeShort = 3;
constexpr uint16_t typeLong = 4;
constexpr uint16_t typeRational = 5;
constexpr uint16_t typeSLong = 9;
constexpr uint16_t typeSRational = 10;

// A GPS coordinate in unsigned degrees, valid when its three parts were.
struct Coordinate {
    bool Valid = false;
    double Degrees = 0;
};

// Value text as stored, less trailing NUL and space bytes (EXIF 2.32 §4.6.2:
// ASCII values end in NUL; some writers pad with spaces).
std::string ascii(ByteView v);

// A text in the decoded reading: up to its first NUL (its terminator), less
// trailing spaces, as UTF-8 where it is valid UTF-8 and else as Windows-1252,
// which is what writers that ignore the ASCII rule put there.
std::string decodedText(ByteView v);

// The orientation's eight values by the names exiftool gives them.
std::string orientationName(const std::string& number);

// Numbers as text whatever the locale.
std::string decimal(uint64_t n);
std::string fixed(double v, int decimals);

// The first value of a RATIONAL or SRATIONAL entry (TIFF 6.0 §2); false for
// other types and for a zero denominator, whose quotient means nothing.
bool firstRational(ByteView v, uint16_t type, bool bigEndian, double& out);

// The first value of a SHORT or LONG entry.
bool firstInteger(ByteView v, uint16_t type, bool bigEndian, uint32_t& out);

// Short times as a fraction of a second, longer ones in seconds with one
// decimal at most: the form reference readers show.
std::string exposureText(double t);

// One decimal, two below 1.
std::string fNumberText(double f);

// GPSAltitudeRef (EXIF 2.32 §4.6.6) by the names exiftool gives it.
std::string altitudeRefText(ByteView v, uint16_t type, bool bigEndian);

// Orientation is a SHORT (EXIF 2.32 §4.6.4); other types are read as a LONG.
std::string orientationNumber(ByteView v, uint16_t type, bool bigEndian);

// Degrees, minutes and seconds as three RATIONALs (EXIF 2.32 §4.6.6,
// GPSLatitude), turned into unsigned decimal degrees; false when a part is
// missing or has a zero denominator.
bool gpsDegrees(ByteView v, bool bigEndian, double& degrees);

// A signed coordinate with six decimals, or empty when its reference is not
// one of the two letters that give the sign or it lies beyond the limit.
std::string signedDegrees(const Coordinate& c, const std::string& ref, char positive, char negative, double limit);

}  // namespace exifvalue
