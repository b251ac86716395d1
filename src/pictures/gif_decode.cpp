// GIF decoding with giflib: the first frame over the logical screen, transparency over black.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "pictures/decoded.hpp"

namespace glimmerdeck::pictures {

namespace {

// The in-memory file that giflib reads from, with the position of the next unread byte.
struct Source {
    Bytes file;
    std::size_t at = 0;
};

int read_from(GifFileType* gif, GifByteType* into, int wanted) {
    auto* source = static_cast<Source*>(gif->UserData);
    // Gives at most the bytes that remain, so a short file yields a short read instead of a read
    // past the span.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(wanted), source->file.size() - source->at);
    std::memcpy(into, source->file.data() + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        // The close status is not used. Closing also frees giflib's state for the handle.
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// The transparent colour index from a graphic control extension, or -1.
int transparent_index(GifFileType* gif, int code, GifByteType* data, int current) {
    // data[0] is the block's length, and a graphic control block needs 4 bytes. Any other
    // extension keeps the index seen so far, so the last control block before the frame decides.
    if (code == GRAPHICS_EXT_FUNC_CODE && data && data[0] >= 4) {
        GraphicsControlBlock control{};
        if (DGifExtensionToGCB(data[0], data + 1, &control) == GIF_OK) return control.TransparentColor;
    }
    (void)gif;
    return current;
}

bool skip_extension(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* data = nullptr;
    if (DGifGetExtension(gif, &code, &data) != GIF_OK) return false;
    transparent = transparent_index(gif, code, data, transparent);
    // The sub-blocks must be read to the end, when data becomes null, or the next record type
    // would be read from the middle of this extension.
    while (data != nullptr)
        if (DGifGetExtensionNext(gif, &data) != GIF_OK) return false;
    return true;
}

// Reads the current frame's indices and paints them onto the screen-sized canvas.
bool paint_frame(GifFileType* gif, Pixels& canvas, int transparent) {
    const GifImageDesc& desc = gif->Image;
    // The frame's local colour table wins over the global one. With neither, there is nothing to
    // paint.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr || desc.Width <= 0 || desc.Height <= 0) return false;
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    // Interlaced frames store rows in four passes: every 8th row from 0, every 8th from 4, every
    // 4th from 2, then every 2nd from 1. The loops walk y in that stored order so each DGifGetLine
    // lands on its own row.
    static constexpr int interlaced_start[] = {0, 4, 2, 1};
    static constexpr int interlaced_step[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? interlaced_start[pass] : 0;
        const int step = desc.Interlace ? interlaced_step[pass] : 1;
        for (int y = start; y < desc.Height; y += step) {
            // Every line is read even when it falls off the canvas, to keep the decoder's position
            // in step.
            if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) return false;
            const long screen_y = long{desc.Top} + y;
            // The frame may lie partly outside the logical screen; such rows, and such columns
            // below, are skipped.
            if (screen_y < 0 || screen_y >= static_cast<long>(canvas.size.height)) continue;
            std::uint8_t* row = canvas.row(static_cast<std::uint32_t>(screen_y));
            for (int x = 0; x < desc.Width; ++x) {
                const long screen_x = long{desc.Left} + x;
                if (screen_x < 0 || screen_x >= static_cast<long>(canvas.size.width)) continue;
                // Transparent pixels and indices past the table leave the canvas as it was. With
                // no transparent colour the index is -1, which no pixel value equals.
                if (line[x] == transparent || line[x] >= map->ColorCount) continue;
                const GifColorType& colour = map->Colors[line[x]];
                std::uint8_t* p = row + screen_x * 3;
                p[0] = colour.Red;
                p[1] = colour.Green;
                p[2] = colour.Blue;
            }
        }
    }
    return true;
}

// After the first frame: whether another one follows.
bool has_second_frame(GifFileType* gif) {
    // A later frame's transparency does not matter here, so its index is thrown away.
    int ignored = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        // A read error counts as no second frame, so a damaged tail after the first frame still
        // gives a picture.
        if (DGifGetRecordType(gif, &record) != GIF_OK) return false;
        if (record == IMAGE_DESC_RECORD_TYPE) return true;
        if (record == TERMINATE_RECORD_TYPE) return false;
        if (record == EXTENSION_RECORD_TYPE && !skip_extension(gif, ignored)) return false;
    }
}

}  // namespace

Decoded decode_gif(Bytes file, const DecodeAsk& ask) {
    Source source{file};
    int error = 0;
    GifHandle gif(DGifOpen(&source, read_from, &error));
    if (!gif) return Undecoded::unreadable;
    // The canvas is the logical screen, not the first frame's rectangle. Negative sizes become 0.
    const Size stored{static_cast<std::uint32_t>(std::max(0, gif->SWidth)),
                      static_cast<std::uint32_t>(std::max(0, gif->SHeight))};
    if (auto refusal = refuse_full_decode(stored, ask)) return *refusal;
    if (!ask.wanted(stored)) return Undecoded::not_needed;

    Pixels canvas = Pixels::blank(stored);
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK) return Undecoded::truncated;
        // Reaching the end before any image record means the file has no frame.
        if (record == TERMINATE_RECORD_TYPE) return Undecoded::unreadable;  // no frame at all
        if (record == EXTENSION_RECORD_TYPE) {
            if (!skip_extension(gif.get(), transparent)) return Undecoded::truncated;
            continue;
        }
        // Other record types are passed over.
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) != GIF_OK) return Undecoded::unreadable;
        if (!paint_frame(gif.get(), canvas, transparent)) return Undecoded::truncated;
        break;
    }
    // Only now, after the first frame, is the rest of the file walked to learn whether it is
    // animated.
    if (!ask.first_frame_of_animation && has_second_frame(gif.get())) return Undecoded::animated;
    return canvas;
}

}  // namespace glimmerdeck::pictures
