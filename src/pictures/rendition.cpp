// Choosing how a picture is answered: the embedded thumbnail, a scaled rendition or the original.

#include "pictures/rendition.hpp"

#include "pictures/box_fit.hpp"
#include "pictures/decoded.hpp"
#include "pictures/jpeg_encode.hpp"
#include "pictures/jpeg_head.hpp"
#include "pictures/orientation.hpp"
#include "pictures/resample.hpp"
#include "pictures/sniff.hpp"

namespace glimmerdeck::pictures {

namespace {

// A default Rendition is the verdict that the original serves.
Rendition original() { return Rendition{}; }
// scaled with an empty JPEG is the signal that no thumbnail tile was made.
Rendition no_thumbnail() { return Rendition{RenditionSource::scaled, {}, {}}; }

Size swapped_if(Size size, bool swap) { return swap ? Size{size.height, size.width} : size; }

// The stored-orientation size to make, or nothing when the picture already fits.
std::optional<Size> stored_target(Size stored, int orientation, Size box) {
    const Size shown = shown_size(stored, orientation);
    const Size target = fit_inside(shown, box);
    if (target == shown) return std::nullopt;
    // The fit is made on the shown size and turned back to stored sides; a shown fit of 225x300 at
    // orientation 6 gives a stored target of 300x225.
    return swapped_if(target, swaps_sides(orientation));
}

// Resized, turned upright and encoded; the original when that is not smaller.
Rendition finish(Pixels stored_pixels, Size stored_target_size, int orientation, RenditionSource source,
                 std::size_t original_bytes) {
    // Resizing happens in stored orientation before turning, so the turn moves only the target's
    // pixels.
    Pixels shown = apply_orientation(resample(stored_pixels, stored_target_size), orientation);
    auto jpeg = encode_jpeg(shown);
    // An encoder failure, or a JPEG no smaller than the file, gives the original.
    if (!jpeg || jpeg->size() >= original_bytes) return original();
    return Rendition{source, std::move(*jpeg), shown.size};
}

// The middle of `pixels` with the aspect of `aspect`: cameras pad 3:2 thumbnails to 4:3 with bars.
Pixels crop_to_aspect(Pixels pixels, Size aspect) {
    const Size in = pixels.size;
    // The aspects are compared by cross multiplication in 64 bits: 160x120 with a 3000x2000
    // picture gives 320000 against 360000, so the height becomes 320000 / 3000 = 106, cropped from
    // row 7.
    const std::uint64_t left = std::uint64_t{in.width} * aspect.height;
    const std::uint64_t right = std::uint64_t{in.height} * aspect.width;
    Size keep = in;
    if (left > right) keep.width = static_cast<std::uint32_t>(right / aspect.height);
    else keep.height = static_cast<std::uint32_t>(left / aspect.width);
    // Nothing to crop, or a crop that would leave no pixels, keeps the input.
    if (keep == in || keep.width == 0 || keep.height == 0) return pixels;
    const std::uint32_t x0 = (in.width - keep.width) / 2;
    const std::uint32_t y0 = (in.height - keep.height) / 2;
    Pixels out = Pixels::blank(keep);
    for (std::uint32_t y = 0; y < keep.height; ++y)
        std::copy_n(pixels.row(y0 + y) + std::size_t{x0} * 3, std::size_t{keep.width} * 3, out.row(y));
    return out;
}

Rendition scaled_jpeg(std::span<const std::uint8_t> file, const RenditionAsk& ask) {
    const JpegHead head = read_jpeg_head(file);
    if (ask.is_tile()) {
        Rendition tile = rendition_from_thumbnail(file, ask);
        // The thumbnail result is kept when it made a JPEG or found the picture already fits;
        // otherwise the whole file is decoded.
        if (!tile.jpeg.empty() || tile.source == RenditionSource::original) return tile;
    }
    DecodeAsk decode;
    Size target;
    // The decoder calls this after reading the header; it records the target for finish, and
    // nothing returned means the picture fits and the decoder stops as not_needed.
    decode.wanted = [&](Size stored) {
        auto wanted = stored_target(stored, head.orientation, ask.box);
        if (wanted) target = *wanted;
        return wanted;
    };
    Decoded decoded = decode_jpeg(file, decode);
    if (auto* pixels = std::get_if<Pixels>(&decoded))
        return finish(std::move(*pixels), target, head.orientation, RenditionSource::scaled, file.size());
    // Every verdict other than pixels, including not_needed, gives the original.
    return original();
}

Rendition scaled_other(std::span<const std::uint8_t> file, PictureFormat format, const RenditionAsk& ask) {
    DecodeAsk decode;
    // Only tiles take an animation's first frame; for larger boxes the decoder may refuse an
    // animated file and the original serves.
    decode.first_frame_of_animation = ask.is_tile();
    Size target;
    decode.wanted = [&](Size stored) {
        // Orientation is read from EXIF only for JPEG, so these formats are treated as upright.
        auto wanted = stored_target(stored, 1, ask.box);
        if (wanted) target = *wanted;
        return wanted;
    };
    Decoded decoded = Undecoded::unreadable;
    switch (format) {
        case PictureFormat::webp: decoded = decode_webp(file, decode); break;
        case PictureFormat::png: decoded = decode_png(file, decode); break;
        case PictureFormat::gif: decoded = decode_gif(file, decode); break;
        case PictureFormat::bmp: decoded = decode_bmp(file, decode); break;
        // Any other format keeps the unreadable verdict and so gives the original.
        default: break;
    }
    if (auto* pixels = std::get_if<Pixels>(&decoded))
        return finish(std::move(*pixels), target, 1, RenditionSource::scaled, file.size());
    return original();
}

}  // namespace

std::string_view source_name(RenditionSource source) {
    switch (source) {
        case RenditionSource::scaled: return "scaled";
        case RenditionSource::exif_thumbnail: return "exif-thumbnail";
        case RenditionSource::original: break;
    }
    // Reached for original and for any value outside the listed ones.
    return "original";
}

Rendition rendition_from_thumbnail(std::span<const std::uint8_t> head_bytes, const RenditionAsk& ask) {
    const JpegHead head = read_jpeg_head(head_bytes);
    // No thumbnail unless the box is a tile and the head gave both the stored size and a
    // thumbnail.
    if (!ask.is_tile() || !head.stored_size || head.thumbnail.empty()) return no_thumbnail();
    const Size shown = shown_size(*head.stored_size, head.orientation);
    const Size target = fit_inside(shown, ask.box);
    // The picture already fits the box, so its original serves.
    if (target == shown) return original();

    DecodeAsk decode;
    // The thumbnail gets its own 4,000,000-pixel caps and asks for its stored size, so it is
    // decoded at full size.
    decode.max_stored_pixels = decode.max_bitmap_pixels = 4'000'000;
    decode.wanted = [](Size stored) { return std::optional<Size>(stored); };
    Decoded decoded = decode_jpeg(head.thumbnail, decode);
    auto* pixels = std::get_if<Pixels>(&decoded);
    if (!pixels) return no_thumbnail();
    // Bars are cut using the main picture's stored size as the aspect.
    Pixels thumb = crop_to_aspect(std::move(*pixels), *head.stored_size);
    const Size thumb_shown = shown_size(thumb.size, head.orientation);
    // A thumbnail smaller than the target is not enlarged; the caller falls back to decoding the
    // file.
    if (thumb_shown.width < target.width || thumb_shown.height < target.height) return no_thumbnail();
    Pixels upright = apply_orientation(std::move(thumb), head.orientation);
    auto jpeg = encode_jpeg(resample(upright, target));
    if (!jpeg) return no_thumbnail();
    return Rendition{RenditionSource::exif_thumbnail, std::move(*jpeg), target};
}

Rendition make_rendition(std::span<const std::uint8_t> file, const RenditionAsk& ask) {
    // A box with a zero side gives the original.
    if (ask.box.width == 0 || ask.box.height == 0) return original();
    try {
        const PictureFormat format = sniff_format(file);
        if (format == PictureFormat::jpeg) return scaled_jpeg(file, ask);
        if (format == PictureFormat::avif || format == PictureFormat::unknown) return original();
        return scaled_other(file, format, ask);
    } catch (const std::bad_alloc&) {
        return original();
    }
}

}  // namespace glimmerdeck::pictures
