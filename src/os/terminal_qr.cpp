// Drawing a QR code with half blocks: upper half, lower half, full block or a space per cell.

#include "os/terminal_qr.hpp"

#include <qrcodegen/qrcodegen.hpp>

namespace glimmerdeck {

namespace {

constexpr int quiet_zone = 2;  // modules of light border; enough for phone cameras on a dark console

}  // namespace

std::string terminal_qr(std::string_view text) {
    const auto code = qrcodegen::QrCode::encodeText(std::string(text).c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
    const int size = code.getSize();
    const auto light = [&](int x, int y) {
        const bool inside = x >= 0 && y >= 0 && x < size && y < size;
        return !inside || !code.getModule(x, y);
    };
    std::string lines;
    for (int y = -quiet_zone; y < size + quiet_zone; y += 2) {
        for (int x = -quiet_zone; x < size + quiet_zone; ++x) {
            const bool top = light(x, y);
            const bool bottom = y + 1 < size + quiet_zone ? light(x, y + 1) : false;
            lines += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
        }
        lines += '\n';
    }
    return lines;
}

}  // namespace glimmerdeck
