#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/meta.h"
#include "app/previewworker.h"

// Posted by the preview worker: a preview is ready to take.
inline constexpr UINT msgPreviewReady = WM_APP + 9;
// The map command of the context menu and of the pane's button.
inline constexpr int cmdOpenMap = 1130;
inline constexpr int idPreview = 2010;

// The OpenStreetMap page centred on a "GPS Position" reading
// ("51.504167, -0.127500"); empty when the reading is not two decimal numbers.
std::string mapUrlFor(const std::string& gpsPosition);

// The picture beside the detail pane's text and, for a record with a
// position, the button that opens it on a map. The column they take is there
// only while one of them is: a file without either leaves the text its width.
class PreviewPane {
public:
    explicit PreviewPane(HWND parent);
    PreviewPane(const PreviewPane&) = delete;
    PreviewPane& operator=(const PreviewPane&) = delete;

    // The record the pane shows now; null for none.
    void show(const Meta* m);
    // Places the column inside area (the whole pane) and returns what is left for the text.
    RECT place(const RECT& area, UINT dpi);
    // Takes the worker's result.
    void collect();

    // What a user sees: the picture, its button, and the URL the button opens.
    const PreviewBitmap* picture() const { return shown_.get(); }
    const std::string& mapUrl() const { return mapUrl_; }
    // The last request has been answered.
    bool settled() const { return answered_ == ticket_; }
    HWND pictureWindow() const { return picture_; }
    HWND mapButton() const { return map_; }

private:
    void setColumn(bool on);
    void ensureControls();
    SIZE pictureBox() const;
    void ask();
    void layout();

    HWND parent_;
    HWND picture_ = nullptr;
    HWND map_ = nullptr;
    PreviewWorker worker_;
    std::string path_;
    WalkedPlace walked_;
    std::string mapUrl_;
    std::shared_ptr<const PreviewBitmap> shown_;
    uint64_t ticket_ = 0;
    uint64_t answered_ = 0;
    RECT area_{};
    UINT dpi_ = 96;
    SIZE asked_{};
    bool column_ = false;
};
