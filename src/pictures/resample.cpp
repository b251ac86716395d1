// Box averaging and a fixed-point separable Lanczos-3 filter.

#include "pictures/resample.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glimmerdeck::pictures {

namespace {

// Filter weights are fixed point with 14 fraction bits, so weight_one (16384) stands for 1.0.
constexpr int weight_bits = 14;
constexpr int weight_one = 1 << weight_bits;
constexpr double lobes = 3.0;

double sinc(double x) {
    // This returns the limit at zero directly instead of computing 0/0.
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// The kernel is zero at three units or more, so each output sees only inputs within lobes *
// stretch of its centre.
double lanczos3(double x) { return std::abs(x) < lobes ? sinc(x) * sinc(x / lobes) : 0.0; }

// For each output position: the first input index and the weights of the inputs from there.
struct Taps {
    int count = 0;
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> weights;  // count per output position
};

// Example: with in 800 and out 400, scale and stretch are 2, support is 6 and count is 13. Output
// 0 has centre 1.0, and its first tap is floor(-4.5) = -5, which is clamped to 0.
Taps taps_for(std::uint32_t in_size, std::uint32_t out_size) {
    const double scale = static_cast<double>(in_size) / out_size;
    const double stretch = std::max(1.0, scale);  // widen the filter when reducing
    const double support = lobes * stretch;
    Taps taps;
    // Capping at in_size lets one window always fit inside the input.
    taps.count = std::min<int>(static_cast<int>(std::ceil(support)) * 2 + 1, static_cast<int>(in_size));
    taps.first.resize(out_size);
    taps.weights.resize(std::size_t{out_size} * taps.count);
    std::vector<double> raw(taps.count);
    for (std::uint32_t o = 0; o < out_size; ++o) {
        // Output pixel centres are mapped to input coordinates with half-pixel offsets, so the
        // first and last pixels line up with the edges.
        const double centre = (o + 0.5) * scale;
        int first = static_cast<int>(std::floor(centre - support + 0.5));
        // Clamping shifts the window instead of shortening it. Edge outputs keep count taps, each
        // weighted by its real distance from the centre.
        first = std::clamp(first, 0, static_cast<int>(in_size) - taps.count);
        double sum = 0;
        for (int t = 0; t < taps.count; ++t) {
            // Dividing the distance by stretch widens the kernel when reducing, so it averages
            // over more inputs.
            raw[t] = lanczos3((first + t + 0.5 - centre) / stretch);
            sum += raw[t];
        }
        // Integer weights that add up to exactly one, the rounding left on the largest.
        std::int32_t* weights = &taps.weights[std::size_t{o} * taps.count];
        int total = 0, largest = 0;
        for (int t = 0; t < taps.count; ++t) {
            // Dividing by sum normalises the real weights to 1 before they are rounded.
            weights[t] = static_cast<std::int32_t>(std::lround(raw[t] / sum * weight_one));
            total += weights[t];
            if (weights[t] > weights[largest]) largest = t;
        }
        // The rounding residue goes to the largest weight, where it distorts least. Each row of
        // weights then adds up to exactly 16384, so a flat area keeps its value.
        weights[largest] += weight_one - total;
        taps.first[o] = first;
    }
    return taps;
}

std::uint8_t clamp_byte(std::int32_t fixed) {
    // Adding half of weight_one rounds before the shift. The clamp is needed because the negative
    // lobes can push a sum below 0 or above 255.
    return static_cast<std::uint8_t>(std::clamp((fixed + (weight_one >> 1)) >> weight_bits, 0, 255));
}

Pixels resize_rows(const Pixels& source, std::uint32_t width) {
    // This is the horizontal pass: each row is filtered on its own, three bytes per pixel.
    const Taps taps = taps_for(source.size.width, width);
    Pixels out = Pixels::blank(Size{width, source.size.height});
    for (std::uint32_t y = 0; y < source.size.height; ++y) {
        const std::uint8_t* in = source.row(y);
        std::uint8_t* row = out.row(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::int32_t* w = &taps.weights[std::size_t{x} * taps.count];
            // first[x] is a pixel index, so it is multiplied by three bytes per pixel.
            const std::uint8_t* p = in + std::size_t(taps.first[x]) * 3;
            std::int32_t r = 0, g = 0, b = 0;
            for (int t = 0; t < taps.count; ++t, p += 3) {
                r += w[t] * p[0];
                g += w[t] * p[1];
                b += w[t] * p[2];
            }
            row[x * 3] = clamp_byte(r);
            row[x * 3 + 1] = clamp_byte(g);
            row[x * 3 + 2] = clamp_byte(b);
        }
    }
    return out;
}

Pixels resize_columns(const Pixels& source, std::uint32_t height) {
    const Taps taps = taps_for(source.size.height, height);
    // The vertical pass adds whole weighted input rows into sums, reading memory in row order
    // instead of down columns.
    const std::size_t row_bytes = std::size_t{source.size.width} * 3;
    Pixels out = Pixels::blank(Size{source.size.width, height});
    std::vector<std::int32_t> sums(row_bytes);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const std::int32_t* w = &taps.weights[std::size_t{y} * taps.count];
        for (int t = 0; t < taps.count; ++t) {
            const std::uint8_t* in = source.row(static_cast<std::uint32_t>(taps.first[y] + t));
            const std::int32_t weight = w[t];
            for (std::size_t i = 0; i < row_bytes; ++i) sums[i] += weight * in[i];
        }
        std::uint8_t* row = out.row(y);
        for (std::size_t i = 0; i < row_bytes; ++i) row[i] = clamp_byte(sums[i]);
    }
    return out;
}

}  // namespace

Pixels box_shrink(const Pixels& source, std::uint32_t factor_x, std::uint32_t factor_y) {
    // A factor of 0 is raised to 1, which also prevents division by zero below.
    factor_x = std::max(1u, factor_x);
    factor_y = std::max(1u, factor_y);
    const Size in = source.size;
    // This is ceiling division: a width of 10 with factor 4 gives 3 columns, and the last averages
    // only 2.
    const Size size{(in.width + factor_x - 1) / factor_x, (in.height + factor_y - 1) / factor_y};
    Pixels out = Pixels::blank(size);
    std::vector<std::uint32_t> sums(std::size_t{size.width} * 3);
    for (std::uint32_t oy = 0; oy < size.height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const std::uint32_t y_end = std::min(in.height, (oy + 1) * factor_y);
        // The bottom band may have fewer than factor_y rows.
        const std::uint32_t rows = y_end - oy * factor_y;
        for (std::uint32_t y = oy * factor_y; y < y_end; ++y) {
            const std::uint8_t* p = source.row(y);
            for (std::uint32_t x = 0; x < in.width; ++x, p += 3) {
                std::uint32_t* s = &sums[std::size_t{x / factor_x} * 3];
                s[0] += p[0];
                s[1] += p[1];
                s[2] += p[2];
            }
        }
        std::uint8_t* row = out.row(oy);
        for (std::uint32_t ox = 0; ox < size.width; ++ox) {
            const std::uint32_t columns = std::min(in.width, (ox + 1) * factor_x) - ox * factor_x;
            const std::uint32_t count = columns * rows;
            // Each sum is divided, rounded, by the pixels actually covered: an edge block of 2
            // columns by 4 rows divides by 8.
            for (int c = 0; c < 3; ++c) row[ox * 3 + c] = static_cast<std::uint8_t>((sums[ox * 3 + c] + count / 2) / count);
        }
    }
    return out;
}

Pixels resample(const Pixels& source, Size target) {
    // A zero target returns the source unchanged, which also prevents division by zero below.
    if (source.size == target || target.width == 0 || target.height == 0) return source;
    // Box-average down to within twice the target first: the filter then needs few taps.
    const std::uint32_t box_x = std::max(1u, source.size.width / target.width / 2);
    const std::uint32_t box_y = std::max(1u, source.size.height / target.height / 2);
    const bool boxed = box_x > 1 || box_y > 1;
    // shrunk stays empty unless boxing happened, and start refers to whichever image is used.
    const Pixels shrunk = boxed ? box_shrink(source, box_x, box_y) : Pixels{};
    const Pixels& start = boxed ? shrunk : source;
    // Reduce the longer way first: the second pass then works on fewer pixels.
    if (start.size.width != target.width && start.size.height != target.height) {
        // This compares the ratios target/start for width and height without dividing. For
        // 1000x500 to 100x100, 50000 < 100000, so width shrinks more and rows go first.
        if (std::uint64_t{target.width} * start.size.height < std::uint64_t{target.height} * start.size.width)
            return resize_columns(resize_rows(start, target.width), target.height);
        return resize_rows(resize_columns(start, target.height), target.width);
    }
    // Only one dimension differs, so a single pass is enough.
    if (start.size.width != target.width) return resize_rows(start, target.width);
    if (start.size.height != target.height) return resize_columns(start, target.height);
    return start;
}

}  // namespace glimmerdeck::pictures
