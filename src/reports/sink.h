#pragma once
#include <cstddef>
#include <string>

#include "platform/file.h"
#include "platform/reportoutput.h"

// Where a report's bytes go. write and flush report failure, so that a full
// disk is never reported as success.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool write(const char* data, size_t len) = 0;
    virtual bool flush() { return true; }
    bool write(const std::string& s) { return write(s.data(), s.size()); }
    // Writes s and empties it; a sink that queues pieces takes the buffer itself.
    virtual bool take(std::string& s) {
        const bool written = write(s);
        s.clear();
        return written;
    }
};

class FileSink final : public Sink {
public:
    explicit FileSink(platform::OutputFile& file) : file_(file) {}
    bool write(const char* data, size_t len) override { return file_.write(data, len); }

private:
    platform::OutputFile& file_;
};

class ReportOutputSink final : public Sink {
public:
    explicit ReportOutputSink(platform::ReportOutput& file) : file_(file) {}
    bool write(const char* data, size_t len) override { return file_.write(data, len); }

private:
    platform::ReportOutput& file_;
};

// Standard output, unbuffered by us (stdio buffers it).
class StdoutSink final : public Sink {
public:
    bool write(const char* data, size_t len) override;
    bool flush() override;
};

// Collects the bytes in memory (tests, and the window's own needs).
class StringSink final : public Sink {
public:
    bool write(const char* data, size_t len) override {
        Text.append(data, len);
        return true;
    }
    std::string Text;
};
