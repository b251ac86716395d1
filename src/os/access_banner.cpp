// Laying out the links, shared folders, token file and QR code under the banner.

#include "os/access_banner.hpp"

#include "os/terminal_qr.hpp"

namespace glimmerdeck {

// The text is built in a fixed order: links, QR code, shared folders, token file. With no network
// address, the local link stands in both as the only link shown and as the QR code's content.
std::string access_banner(const AccessBannerFacts& facts) {
    std::string text;
    if (facts.links.empty()) {
        text += " No network address found; on this computer open:\n   " + facts.local_link + "\n";
    } else {
        text += " Watch on your TV or phone: open this link (it holds the access token):\n";
        for (const std::string& link : facts.links) text += "   " + link + "\n";
        text += " On this computer: " + facts.local_link + "\n";
    }
    // Only the first network link is encoded, since links.front() is taken; any further links
    // appear only as text above.
    text += terminal_qr(facts.links.empty() ? facts.local_link : facts.links.front());
    text += " Only these folders can be browsed and shown:\n";
    for (const auto& folder : facts.folders) text += "   " + folder.string() + "\n";
    // Exactly one of the two token lines appears: the save error when there is one, otherwise the
    // file's path.
    if (facts.token_file_error)
        text += " The token could not be saved for other programs: " + *facts.token_file_error + "\n";
    else
        text += " Token file (readable by this user only): " + facts.token_file.string() + "\n";
    return text;
}

}  // namespace glimmerdeck
