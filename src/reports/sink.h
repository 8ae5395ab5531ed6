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

// Gathers what is written into pieces of some 64 KiB for a target that nobody
// reads before the report is whole (a temporary that replaces the report):
// there, a flush per JSON line would only cost a system call per record.
// flush() holds the bytes; drain() passes them on.
class PieceSink final : public Sink {
public:
    explicit PieceSink(Sink& out) : out_(out) {}
    using Sink::write;
    bool write(const char* data, size_t len) override;
    bool drain();

private:
    static constexpr size_t piece = 64 * 1024;
    Sink& out_;
    std::string held_;
    bool ok_ = true;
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
