#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "analysis/queuedfile.h"

// A decoded preview: a top-down 32-bit premultiplied BGRA DIB section.
struct PreviewBitmap {
    HBITMAP Handle = nullptr;
    int Width = 0;
    int Height = 0;
    PreviewBitmap() = default;
    PreviewBitmap(const PreviewBitmap&) = delete;
    PreviewBitmap& operator=(const PreviewBitmap&) = delete;
    ~PreviewBitmap() {
        if (Handle) DeleteObject(Handle);
    }
};

// Makes previews on a thread of its own: finds a file's picture bytes and has
// the Windows Imaging Component decode them, scaled to fit a box. Only the
// newest request counts: one asked for while another is decoded replaces any
// that waits. Each finished request is posted to the window as msg; the
// window takes the result and keeps it only if it is still the one it wants.
// The last few bitmaps are kept, so going back to a file costs nothing.
class PreviewWorker {
public:
    struct Result {
        uint64_t Ticket = 0;
        std::shared_ptr<const PreviewBitmap> Image;  // null: no preview
    };

    PreviewWorker(HWND window, UINT msg);
    // Waits for the preview under way; nothing is posted after it.
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    // walked: how the analysis opened the file, which the preview reads again.
    void request(uint64_t ticket, const std::string& path, WalkedPlace walked, SIZE box);
    // The newest finished result, once.
    std::optional<Result> take();

private:
    struct Request {
        uint64_t Ticket;
        std::string Path;
        WalkedPlace Walked;
        SIZE Box;
    };
    // A file changed since (another size or time) is made again.
    struct Cached {
        std::string Path;
        uint64_t Size;
        int64_t Modified;
        SIZE Box;
        std::shared_ptr<const PreviewBitmap> Image;
    };
    void work();
    std::shared_ptr<const PreviewBitmap> make(const Request& r);

    HWND window_;
    UINT msg_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> pending_;
    std::optional<Result> done_;
    bool stop_ = false;
    // The worker's alone.
    std::deque<Cached> cache_;
    std::thread thread_;
};

// Decodes JPEG or PNG bytes with the Windows Imaging Component, scaled down
// (never up) to fit box as the EXIF orientation turns them; null when they do
// not decode or declare a frame that takes more than maxPreviewDecodeBytes to
// decode or too many pixels. COM must be initialised on the
// calling thread.
std::shared_ptr<const PreviewBitmap> decodePreview(const std::string& bytes, SIZE box, uint16_t orientation = 1);
