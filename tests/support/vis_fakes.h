// Fakes shared by the visualization tests: host, soft PLC outside view, recording canvas,
// a BMP writer and a scratch directory.
#pragma once

#include "visualization/picture_library.h"
#include "visualization/vis_host.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace korvo::vistest {

// Records what the visualization asks of its host instead of acting on it: messages are kept in
// order, beeps and repaint requests are only counted, and GetTickCount returns whatever the test
// stored in Tick, so time moves only when a test sets it.
class TFakeHost : public IVisHost {
public:
    void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
    void Beep() override { ++Beeps; }
    uint32_t GetTickCount() override { return Tick; }
    void RepaintNeeded() override { ++Repaints; }

    std::vector<std::string> Messages;
    int Beeps = 0;
    uint32_t Tick = 0;
    int Repaints = 0;
};

// 48 bytes of outside view. A write that changes a byte calls OnChange (the soft PLC's
// notification) before it returns.
class TFakePLC : public IVisPLC {
public:
    // at() makes an index outside 0..47 throw std::out_of_range rather than read past the array.
    uint8_t GetMemory_IQBuf(int32_t Index) override { return Mem.at(static_cast<size_t>(Index)); }
    // Every call is logged in Writes, even one that leaves the byte as it was. Only a real change
    // updates Mem and fires OnChange, so tests can tell attempted writes from notifications. For
    // example, writing 5 to a byte that already holds 5 adds one Writes entry and no callback.
    void SetMemory_IQBuf(int32_t Index, uint8_t AValue) override {
        Writes.push_back({Index, AValue});
        if (Mem.at(static_cast<size_t>(Index)) == AValue)
            return;
        Mem[static_cast<size_t>(Index)] = AValue;
        if (OnChange)
            OnChange(Index);
    }

    std::array<uint8_t, 48> Mem{};
    std::vector<std::pair<int32_t, uint8_t>> Writes;
    // Empty by default; the check before the call lets tests that ignore notifications leave it
    // unset.
    std::function<void(int32_t)> OnChange;
};

// Turns each drawing call into one text line in Calls, so a test can compare the exact order of
// fills, frames and images.
class TRecordingCanvas : public IVisCanvas {
public:
    explicit TRecordingCanvas(const TPictureLibrary* Lib = nullptr) : FLib(Lib) {}
    // The fill colour is ignored; only the rectangle is recorded, e.g. "fill 0,0,10,5".
    void FillRect(const TVisRect& R, uint32_t) override {
        Calls.push_back("fill " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                        std::to_string(R.Right) + "," + std::to_string(R.Bottom));
    }
    // The strip is recognised by address, not by content, so a copy of a library strip, or any
    // strip when no library was given, is recorded with the alias "?".
    void DrawFrame(const TPicStrip& Strip, int32_t Frame, int32_t X, int32_t Y) override {
        std::string alias = "?";
        if (FLib)
            for (int32_t i = 0; i < FLib->Count(); ++i)
                if (&FLib->Strip(i) == &Strip)
                    alias = FLib->Alias(i);
        // For example, frame 2 of a strip with alias "lamp" drawn at (10, 20) records "frame
        // lamp:2 @10,20".
        Calls.push_back("frame " + alias + ":" + std::to_string(Frame) + " @" + std::to_string(X) + "," +
                        std::to_string(Y));
    }
    void DrawImage(const TVisImage& Image, int32_t X, int32_t Y) override {
        Calls.push_back("image " + std::to_string(Image.Width) + "x" + std::to_string(Image.Height) + " @" +
                        std::to_string(X) + "," + std::to_string(Y));
    }

    std::vector<std::string> Calls;

private:
    const TPictureLibrary* FLib;
};

// 24-bit bottom-up BMP; Pixel(x, y) gives 0xRRGGBB.
inline void WriteBMP(const std::filesystem::path& Path, int W, int H,
                     const std::function<uint32_t(int, int)>& Pixel) {
    // Each BMP pixel row takes 3 bytes per pixel, padded up to a multiple of 4. For W = 5, 15
    // bytes become 16.
    const int rowSize = (W * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(rowSize * H);
    std::string out;
    auto u16 = [&](uint32_t v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out += "BM";
    // File size: the 54 header bytes (14-byte file header plus 40-byte info header) and the pixel
    // data.
    u32(54 + dataSize);
    u32(0);
    // Offset of the pixel data, right after the two headers.
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(W));
    // A positive height means rows are stored bottom-up, which is why the loop below starts at y =
    // H - 1.
    u32(static_cast<uint32_t>(H));
    // One plane, 24 bits per pixel, then compression 0 (uncompressed).
    u16(1);
    u16(24);
    u32(0);
    u32(dataSize);
    // Horizontal and vertical resolution fields, then zero palette counts.
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = H - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < W; ++x) {
            const uint32_t p = Pixel(x, y);
            // BMP stores each pixel as blue, green, red, so the low byte of 0xRRGGBB goes first.
            // 0x102030 is written as 0x30, 0x20, 0x10.
            row += char(p & 0xFF);
            row += char((p >> 8) & 0xFF);
            row += char((p >> 16) & 0xFF);
        }
        // Pads the row with zero bytes up to rowSize.
        row.resize(static_cast<size_t>(rowSize), '\0');
        out += row;
    }
    // Binary mode writes bytes such as 0x0A unchanged on platforms that translate line ends.
    std::ofstream(Path, std::ios::binary) << out;
}

inline void WriteText(const std::filesystem::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

// A fresh directory under the system's temp folder, removed at the end.
class TScratchDir {
public:
    // The name joins two std::random_device numbers, which makes a clash between concurrent runs
    // unlikely. create_directories also succeeds if the directory exists.
    TScratchDir() {
        std::random_device rd;
        Path = std::filesystem::temp_directory_path() /
               ("korvo_vis_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(Path);
    }
    ~TScratchDir() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    // The trailing slash lets callers append a file name directly.
    std::string Str() const { return Path.string() + "/"; }
    std::filesystem::path Path;
};

// A strip of FrameCount frames of W x H, frame k filled with colour 0x10*(k+1) in red.
inline TPicStrip SolidStrip(int32_t W, int32_t H, int32_t FrameCount) {
    TVisImage bmp;
    bmp.Resize(W * FrameCount, H);
    // Frame k covers x from k*W to k*W+W-1, so x / W gives k. With W = 4 and x = 9, the frame is 2
    // and the red value is 0x30.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W * FrameCount; ++x)
            bmp.Pixels[static_cast<size_t>(y * bmp.Width + x)] =
                VisOpaque(static_cast<uint8_t>(0x10 * (x / W + 1)), 0, 0);
    return TPictureLibrary::CutStrip(bmp, FrameCount, 0xC0C0C0);
}

// Splits at '\n' with std::getline. "a\n\nb" gives {"a", "", "b"}, a trailing newline adds no
// empty entry, and '\r' stays in the line.
inline std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> r;
    std::istringstream in(Text);
    std::string l;
    while (std::getline(in, l))
        r.push_back(l);
    return r;
}

} // namespace korvo::vistest
