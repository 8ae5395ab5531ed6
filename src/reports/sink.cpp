/*
 * Standard output counts as written only when stdio took every byte.
 */
#include "reports/sink.h"

#include <cstdio>

bool StdoutSink::write(const char* data, size_t len) { return std::fwrite(data, 1, len, stdout) == len; }

bool StdoutSink::flush() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }
