#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "jsoncheck.h"
#include "reports/jsonreport.h"
#include "reports/writers.h"

// The JSON Lines report over a record built from the input: any bytes in
// any field, key or value, any size and time. Each line is valid UTF-8,
// parses as one object, carries no raw terminal control, and gives back the
// lossless fields byte for byte.
namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void expectLossless(const JsonValue& line, const char* name, const std::string& want) {
    const JsonValue* v = line.member(name);
    std::string got;
    if (!v || !losslessBytes(*v, got) || got != want) {
        std::fprintf(stderr, "field %s\n", name);
        fail("a lossless field does not give back its bytes");
    }
}

}  // namespace

// A zone whose early years keep a local mean time of whole seconds
// (+00:19:32), so that times of every kind of offset are written.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "Europe/Amsterdam", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Meta m;
    for (std::string* f : {&m.Path, &m.Name, &m.Type, &m.MIME, &m.Size, &m.Modified, &m.Status, &m.Error})
        *f = in.ConsumeRandomLengthString(256);
    if (in.ConsumeBool()) m.SizeBytes = in.ConsumeIntegral<uint64_t>();
    if (in.ConsumeBool()) m.ModifiedAt = in.ConsumeIntegral<platform::UnixTime>();
    const size_t keys = in.ConsumeIntegralInRange<size_t>(0, 16);
    for (size_t k = 0; k < keys && in.remaining_bytes() > 0; ++k) {
        std::string key = in.ConsumeRandomLengthString(32);
        std::string raw = in.ConsumeRandomLengthString(4096);
        std::string decoded = in.ConsumeBool() ? raw : in.ConsumeRandomLengthString(4096);
        m.Info[key] = std::move(raw);
        m.Decoded[std::move(key)] = std::move(decoded);
    }

    StringSink out;
    if (!writeJsonRecord(m, out)) fail("a JSON line failed on a sink that cannot fail");
    const std::string& text = out.Text;
    // The report stream writes the same line.
    StringSink streamed;
    const auto stream = jsonReportStream(streamed);
    if (!stream->add(m) || !stream->finish() || streamed.Text != text) fail("the JSON stream wrote another line");
    if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) fail("not one line");
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0x7F || (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80))
            fail("a raw DEL or C1 control in a line");
    }
    JsonValue line;
    std::string why;
    if (!parseJson(text, line, why) || line.Type != JsonValue::Kind::Object) {
        std::fprintf(stderr, "%s\n", why.c_str());
        fail("a JSON line does not parse as an object");
    }
    expectLossless(line, "path", m.Path);
    expectLossless(line, "name", m.Name);
    expectLossless(line, "type", m.Type);
    const JsonValue* sizeField = line.member("size");
    if (!sizeField || sizeField->Text != (m.SizeBytes ? std::to_string(*m.SizeBytes) : "null"))
        fail("the size is not the record's");
    if ((line.member("error") != nullptr) != !m.Error.empty()) fail("an error field where the record has none");
    const JsonValue* metadata = line.member("metadata");
    if (!metadata || metadata->Names.size() != m.Decoded.size()) fail("metadata has another number of keys");
    const JsonValue* raw = line.member("raw");
    if (!raw || raw->Items.size() != m.Info.size()) fail("raw has another number of entries");
    size_t i = 0;
    for (const auto& [key, value] : m.Info) {
        const JsonValue& entry = raw->Items[i++];
        std::string k, v;
        const JsonValue* kv = entry.member("key");
        const JsonValue* vv = entry.member("value");
        if (!kv || !vv || !losslessBytes(*kv, k) || !losslessBytes(*vv, v) || k != key || v != value)
            fail("a raw entry does not give back its key and value");
    }
    return 0;
}
