/*
 * Passes report bytes to standard output, or gathers them into pieces for another sink, where one
 * failed write makes every later drain fail.
 */
#include "reports/sink.h"

#include <cstdio>

bool StdoutSink::write(const char* data, size_t len) { return std::fwrite(data, 1, len, stdout) == len; }

bool StdoutSink::flush() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

bool PieceSink::write(const char* data, size_t len) {
    held_.append(data, len);
    return held_.size() < piece || drain();
}

bool PieceSink::drain() {
    if (ok_ && !held_.empty()) ok_ = out_.write(held_);
    held_.clear();
    return ok_;
}
