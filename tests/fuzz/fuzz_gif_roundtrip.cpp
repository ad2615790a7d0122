// A picture made of the fuzzer's bytes, written as a GIF file and read back
// by giflib: every pixel comes back as it was, whatever the size, colours and
// run of codes.
#include <gif_lib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graph/gif_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Two adapters: 16 colours (4 bits a pixel) and monochrome (code size 2).
    const bool mono = (data[0] & 1) != 0;
    const int width = 8 + (data[1] % 57) * 8;  // whole bytes, as the screens are
    const int height = 1 + data[2] % 64;
    data += 3;
    size -= 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t byte = size == 0 ? 0 : data[i % size];
        pixels[i] = static_cast<std::uint8_t>(mono ? byte & 1 : byte & 15);
    }

    GifScreen screen;
    screen.driver = mono ? GifScreen::egaMono : GifScreen::vga;
    screen.maxX = width - 1;
    screen.maxY = height - 1;
    screen.maxColor = mono ? 1 : 15;
    screen.bitsPerPixel = mono ? 1 : 4;
    screen.pixel = [&](int x, int y) { return int{pixels[static_cast<std::size_t>(y) * width + x]}; };

    char name[] = "/tmp/fuzz-gif-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return 0;
    close(fd);
    const std::string path = name;
    if (saveGraphAsGif(path, screen, height + 3, nullptr, Placement::replace) != GifStatus::ok) {
        unlink(name);
        std::abort();
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(name, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount != 1) std::abort();
    const SavedImage& image = gif->SavedImages[0];
    if (image.ImageDesc.Width != width || image.ImageDesc.Height != height) std::abort();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (image.RasterBits[i] != pixels[i]) std::abort();
    }
    DGifCloseFile(gif, &error);
    unlink(name);
    return 0;
}
