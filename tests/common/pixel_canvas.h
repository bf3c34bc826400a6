// pixel_canvas.h -- a bitmap in memory that GDI draws into and the tests read
// back pixel for pixel: what the screen shows, an owner-drawn row, an icon
#ifndef TESTS_COMMON_PIXEL_CANVAS_H
#define TESTS_COMMON_PIXEL_CANVAS_H

#include <windows.h>
#include <stdint.h>

#include <vector>

// How a canvas lays out its pixels: 32 bits each (0x00RRGGBB) in rows from
// the top, to be read by their coordinates; or 24 bits each in rows from the
// bottom, each row padded to 4 bytes, as a BMP file stores them.
enum CanvasLayout { CANVAS_32_FROM_TOP, CANVAS_24_FROM_BOTTOM };

// A DIB section selected into a memory DC of its own: GDI draws into `dc`,
// the caller reads `bits` once GdiFlush has returned. `format` is what a BMP
// file holds before the rows, biSizeImage (the bytes of `bits`) included.
struct PixelCanvas {
    int width = 0, height = 0;
    BITMAPINFOHEADER format = {};
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;  // what the DC held before the bitmap
    void* bits = nullptr;
};

// Releases what OpenPixelCanvas made, also after it failed half-way.
inline void ClosePixelCanvas(PixelCanvas* canvas) {
    if (canvas->dc) {
        if (canvas->previous) SelectObject(canvas->dc, canvas->previous);
        DeleteDC(canvas->dc);
    }
    if (canvas->bitmap) DeleteObject(canvas->bitmap);
    *canvas = PixelCanvas();
}

// A canvas of width x height pixels, selected into its DC; its pixels are
// what the system gives a new DIB section, for the caller to paint over. A
// canvas that failed still goes to ClosePixelCanvas.
inline bool OpenPixelCanvas(int width, int height, CanvasLayout layout, PixelCanvas* canvas) {
    *canvas = PixelCanvas();
    if (width <= 0 || height <= 0) return false;
    canvas->width = width;
    canvas->height = height;
    BITMAPINFOHEADER& format = canvas->format;
    format.biSize = sizeof format;
    format.biWidth = width;
    format.biHeight = layout == CANVAS_32_FROM_TOP ? -height : height;
    format.biPlanes = 1;
    format.biBitCount = layout == CANVAS_32_FROM_TOP ? 32 : 24;
    format.biCompression = BI_RGB;
    DWORD rowSize = (static_cast<DWORD>(width) * (format.biBitCount / 8) + 3) & ~3u;
    format.biSizeImage = rowSize * static_cast<DWORD>(height);
    // With DIB_RGB_COLORS the bitmap takes no palette from a DC, and a
    // memory DC made from none is one like the screen's.
    canvas->bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&format), DIB_RGB_COLORS,
                                      &canvas->bits, nullptr, 0);
    if (!canvas->bitmap || !canvas->bits) return false;
    canvas->dc = CreateCompatibleDC(nullptr);
    if (!canvas->dc) return false;
    canvas->previous = SelectObject(canvas->dc, canvas->bitmap);
    return canvas->previous != nullptr;
}

// What the screen shows (under a Wine virtual desktop: the desktop with the
// windows and their captions), copied whole into a new canvas of its size.
inline bool CaptureScreenCanvas(CanvasLayout layout, PixelCanvas* canvas) {
    if (!OpenPixelCanvas(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), layout, canvas)) return false;
    HDC screen = GetDC(nullptr);
    bool ok = BitBlt(canvas->dc, 0, 0, canvas->width, canvas->height, screen, 0, 0, SRCCOPY) != 0;
    GdiFlush();
    ReleaseDC(nullptr, screen);
    return ok;
}

// The pixels of a CANVAS_32_FROM_TOP canvas, to be painted or read in place.
inline uint32_t* CanvasPixels(const PixelCanvas& canvas) { return static_cast<uint32_t*>(canvas.bits); }

// A copy of a CANVAS_32_FROM_TOP canvas's pixels as 0xRRGGBB, rows from the
// top, without the top byte, which drawing leaves as it pleases.
inline std::vector<uint32_t> CanvasColours(const PixelCanvas& canvas) {
    GdiFlush();
    const uint32_t* pixels = CanvasPixels(canvas);
    std::vector<uint32_t> colours(pixels, pixels + static_cast<size_t>(canvas.width) * canvas.height);
    for (uint32_t& pixel : colours) pixel &= 0xFFFFFF;
    return colours;
}

#endif
