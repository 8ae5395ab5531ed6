#include "app/previewworker.h"

#include <shlwapi.h>
#include <wincodec.h>

#include <algorithm>
#include <vector>

#include "analysis/orientation.h"
#include "analysis/preview.h"
#include "platform/fileattr.h"
#include "winapi/com.h"

namespace {

// Each bitmap is at most the pane's box: a handful stay small.
constexpr size_t cachedPreviews = 8;

bool sameBox(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }

}  // namespace

std::shared_ptr<const PreviewBitmap> decodePreview(const std::string& bytes, SIZE box, uint16_t orientation) {
    if (bytes.empty() || bytes.size() > UINT_MAX || box.cx <= 0 || box.cy <= 0) return nullptr;
    // Asked before any decoder sees the bytes: one allocates the declared
    // frame as soon as it opens it, whatever the data holds.
    const uint64_t cost = previewDecodeBytes(bytes);
    if (cost == 0 || cost > maxPreviewDecodeBytes) return nullptr;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.put()))))
        return nullptr;
    ComPtr<IStream> stream;
    *stream.put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    if (!stream) return nullptr;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(
            factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())) ||
        FAILED(decoder->GetFrame(0, frame.put())))
        return nullptr;
    UINT width = 0;
    UINT height = 0;
    // The decoder's frame must be the one the header declared.
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 || uint64_t{width} * height * 4 > cost ||
        uint64_t{width} * height >= maxPreviewPixels)
        return nullptr;
    // Scaled so that the picture as shown fits the box: a turned one swaps its sides.
    uint32_t shownWidth = 0;
    uint32_t shownHeight = 0;
    orientedSize(orientation, width, height, shownWidth, shownHeight);
    const double scale =
        std::min({1.0, static_cast<double>(box.cx) / shownWidth, static_cast<double>(box.cy) / shownHeight});
    const UINT cx = std::max(1u, static_cast<UINT>(width * scale));
    const UINT cy = std::max(1u, static_cast<UINT>(height * scale));
    ComPtr<IWICBitmapScaler> scaler;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateBitmapScaler(scaler.put())) ||
        FAILED(scaler->Initialize(frame.get(), cx, cy, WICBitmapInterpolationModeFant)) ||
        FAILED(factory->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(scaler.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return nullptr;
    std::vector<uint32_t> pixels(size_t{cx} * cy);
    if (FAILED(converter->CopyPixels(nullptr, cx * 4, cx * 4 * cy, reinterpret_cast<BYTE*>(pixels.data()))))
        return nullptr;
    uint32_t outWidth = 0;
    uint32_t outHeight = 0;
    orientedSize(orientation, cx, cy, outWidth, outHeight);
    pixels = orientPixels(pixels, cx, cy, orientation);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = static_cast<LONG>(outWidth);
    bmi.bmiHeader.biHeight = -static_cast<LONG>(outHeight);  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    auto image = std::make_shared<PreviewBitmap>();
    image->Handle = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!image->Handle || !bits) return nullptr;
    image->Width = static_cast<int>(outWidth);
    image->Height = static_cast<int>(outHeight);
    std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
    GdiFlush();
    return image;
}

// The thread is the last member declared, so the mutex, the condition and the request slot exist
// before work() uses them.
PreviewWorker::PreviewWorker(HWND window, UINT msg) : window_(window), msg_(msg), thread_([this] { work(); }) {}

PreviewWorker::~PreviewWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock: work() tests it under the same lock before posting, so no message
        // follows once this is set.
        stop_ = true;
        pending_.reset();
    }
    wake_.notify_one();
    thread_.join();
}

void PreviewWorker::request(uint64_t ticket, const std::string& path, WalkedPlace walked, SIZE box) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = Request{ticket, path, walked, box};
    }
    wake_.notify_one();
}

std::optional<PreviewWorker::Result> PreviewWorker::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<Result> r = std::move(done_);
    // A moved-from optional still counts as holding a value; without the reset a second take()
    // would return an empty result.
    done_.reset();
    return r;
}

std::shared_ptr<const PreviewBitmap> PreviewWorker::make(const Request& r) {
    platform::FileAttr attr;
    if (!platform::fileAttr(r.Path, true, attr, r.Walked.From)) return nullptr;
    const auto hit = std::find_if(cache_.begin(), cache_.end(), [&](const Cached& c) {
        return c.Path == r.Path && c.Size == attr.Size && c.Modified == attr.Modified && sameBox(c.Box, r.Box);
    });
    if (hit != cache_.end()) return hit->Image;
    std::shared_ptr<const PreviewBitmap> image;
    if (const auto source = findPreview(r.Path, PreviewScope::Any, r.Walked))
        image = decodePreview(source->Bytes, r.Box, source->Orientation);
    cache_.push_front({r.Path, attr.Size, attr.Modified, r.Box, image});
    if (cache_.size() > cachedPreviews) cache_.pop_back();
    return image;
}

void PreviewWorker::work() {
    // COM is initialised per thread, and decodePreview() runs on this one.
    const ComApartment com;
    for (;;) {
        Request r;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || pending_; });
            if (stop_) return;
            r = std::move(*pending_);
            pending_.reset();
        }
        // Decoding runs without the lock, so request() and take() don't wait for it. If COM
        // failed, the null image is still posted as the answer.
        std::shared_ptr<const PreviewBitmap> image;
        try {
            if (com.ok()) image = make(r);
        } catch (...) {
            // A file that fails shows no preview; the worker goes on.
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        // A newer request waits: this result is stale, nobody needs it.
        if (pending_) continue;
        done_ = Result{r.Ticket, std::move(image)};
        PostMessageW(window_, msg_, 0, 0);
    }
}
