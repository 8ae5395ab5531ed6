/*
 * Writes each record as one JSON object on a line of its own. jsonRecord builds the object;
 * writeJsonRecord sends a single one, and JsonStream does the same for a run of records. Times go
 * through isoDateTime, which adds the local offset, or falls back to UTC by its own calendar
 * arithmetic when the platform can't convert the time.
 */
#include "reports/jsonreport.h"

#include <cstdio>

#include "platform/localtime.h"
#include "reports/jsonstring.h"
#include "reports/writers.h"

namespace {

void appendString(std::string& out, const std::string& s) { appendJsonString(out, s); }
void appendLossless(std::string& out, const std::string& s) { appendJsonLossless(out, s); }

// Decides on the comma by length: out must start as a lone "{", so only the first field finds a
// size of 1. The name is written without escaping and has to be a plain literal.
void appendField(std::string& out, const char* name) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += name;
    out += "\":";
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counts years from March, which puts the leap day at the year's end; January and February
    // belong to the year before. For 1970-01-01 the year becomes 1969 and the sum 719468, which
    // the last line takes off to give 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

platform::LocalTime civilFromUnix(platform::UnixTime t) {
    int64_t days = t / 86400, secs = t % 86400;
    // Division rounds toward zero, so a time before 1970 is moved to the day before: -1 becomes
    // day -1 with 86399 seconds, that is 1969-12-31 23:59:59.
    if (secs < 0) secs += 86400, --days;
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    platform::LocalTime lt;
    lt.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    lt.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the shift to March: January and February get their calendar year back.
    lt.Year = static_cast<int>(yoe + era * 400 + (lt.Month <= 2));
    lt.Hour = static_cast<int>(secs / 3600);
    lt.Minute = static_cast<int>(secs / 60 % 60);
    lt.Second = static_cast<int>(secs % 60);
    return lt;
}

}  // namespace

// An empty result means the time has no date to show; jsonRecord writes null for it.
std::string isoDateTime(platform::UnixTime t) {
    platform::LocalTime lt;
    const bool local = platform::toLocalTime(t, lt);
    if (!local) {
        // Past the years ISO 8601 writes in four digits there is no date, as
        // in the other reports (and the year would not fit an int).
        constexpr platform::UnixTime day = 86400;
        if (t < daysFromCivil(platform::minYear, 1, 1) * day || t >= daysFromCivil(platform::maxYear + 1, 1, 1) * day)
            return {};
        lt = civilFromUnix(t);
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", lt.Year, lt.Month, lt.Day, lt.Hour, lt.Minute,
                  lt.Second);
    std::string out = buf;
    if (!local) return out + "Z";
    // The offset is what the local clock reads minus the time itself.
    const int64_t offset =
        daysFromCivil(lt.Year, lt.Month, lt.Day) * 86400 + lt.Hour * 3600 + lt.Minute * 60 + lt.Second - t;
    // The sign is written apart from the digits, so hours and minutes are taken from the absolute
    // value: -12600 seconds gives "-03:30".
    const int64_t a = offset < 0 ? -offset : offset;
    if (a % 60 != 0)  // a historical local mean time keeps its seconds
        std::snprintf(buf, sizeof buf, "%c%02d:%02d:%02d", offset < 0 ? '-' : '+', static_cast<int>(a / 3600),
                      static_cast<int>(a / 60 % 60), static_cast<int>(a % 60));
    else
        std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset < 0 ? '-' : '+', static_cast<int>(a / 3600),
                      static_cast<int>(a / 60 % 60));
    return out + buf;
}

// Returns the object without a line break; the callers add it. "size" and "modified" are null when
// unknown, while their text fields are always there.
std::string jsonRecord(const Meta& m) {
    std::string out = "{";
    appendField(out, "path");
    appendLossless(out, m.Path);
    appendField(out, "name");
    appendLossless(out, m.Name);
    appendField(out, "size");
    out += m.SizeBytes ? std::to_string(*m.SizeBytes) : "null";
    appendField(out, "sizeText");
    appendString(out, m.Size);
    appendField(out, "modified");
    const std::string modified = m.ModifiedAt ? isoDateTime(*m.ModifiedAt) : std::string();
    if (!modified.empty())
        appendString(out, modified);
    else
        out += "null";
    appendField(out, "modifiedText");
    appendString(out, m.Modified);
    appendField(out, "type");
    appendLossless(out, m.Type);
    appendField(out, "mime");
    appendString(out, m.MIME);
    appendField(out, "status");
    appendString(out, m.Status);
    // The field is left out when there is no error, so a reader must not count on it.
    if (!m.Error.empty()) {
        appendField(out, "error");
        appendString(out, m.Error);
    }
    // The values as text: the decoded reading, each in the encoding its format declares.
    appendField(out, "metadata");
    out += '{';
    bool first = true;
    for (const auto& [key, value] : m.Decoded) {
        if (!first) out += ',';
        first = false;
        appendString(out, key);
        out += ':';
        appendString(out, value);
    }
    out += '}';
    appendField(out, "raw");
    out += '[';
    first = true;
    // The undecoded entries form an array of key and value pairs, not an object like "metadata".
    for (const auto& [key, value] : m.Info) {
        if (!first) out += ',';
        first = false;
        out += "{\"key\":";
        appendLossless(out, key);
        out += ",\"value\":";
        appendLossless(out, value);
        out += '}';
    }
    out += "]}";
    return out;
}

// Record and line break go out in one write, followed by a flush only if that write succeeded.
bool writeJsonRecord(const Meta& m, Sink& out) {
    std::string line = jsonRecord(m);
    line += '\n';
    return out.write(line) && out.flush();
}

namespace {

class JsonStream final : public ReportStream {
public:
    explicit JsonStream(Sink& out) : out_(out) {}
    void prepare(const Meta& m, std::string& out) const override {
        out += jsonRecord(m);
        out += '\n';
    }
    // Flushed line by line, so that a reader of a pipe has each record as it is made.
    bool addPrepared(const Meta&, std::string_view prepared) override {
        // After the first failure neither write nor flush is tried again, and each later call
        // returns false.
        return ok_ = ok_ && out_.write(prepared.data(), prepared.size()) && out_.flush();
    }
    // Nothing is left to flush here, as addPrepared has done it for each line.
    bool finish() override { return ok_; }

private:
    Sink& out_;
    bool ok_ = true;
};

}  // namespace

// Writes nothing by itself, so a run without records leaves the sink untouched. The sink must
// outlive the stream.
std::unique_ptr<ReportStream> jsonReportStream(Sink& out) { return std::make_unique<JsonStream>(out); }
