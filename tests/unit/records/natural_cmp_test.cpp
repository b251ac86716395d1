// Natural order of names: documented pairs and a strict total order.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <compare>
#include <random>
#include <string>
#include <vector>

#include "records/natural_cmp.hpp"

namespace glimmerdeck {
namespace {

// Turns an ordering into a word, so a failed EXPECT_EQ prints "less" or "greater" rather than an
// opaque strong_ordering value.
const char* order_name(std::strong_ordering order) {
    if (order < 0) return "less";
    if (order > 0) return "greater";
    return "equal";
}

// 0 <=> order swaps less and greater and keeps equal. It gives the answer expected when the
// arguments are swapped.
std::strong_ordering reversed(std::strong_ordering order) { return 0 <=> order; }

struct Case {
    std::string a;
    std::string b;
    std::strong_ordering expected;
};

TEST(NaturalCmp, OrdersPairsAsDocumented) {
    using std::strong_ordering;
    const strong_ordering less = strong_ordering::less, greater = strong_ordering::greater,
                          equal = strong_ordering::equal;
    // The first position where the texts differ decides, by these rules. Digit runs compare by
    // value, and at equal value the run with fewer zeros comes first. ASCII letters compare
    // case-folded, and at a pure case difference the uppercase letter comes first ("Apple b" <
    // "apple a"). Other characters compare by code point. A prefix comes before the longer text.
    const std::vector<Case> cases = {
        {"img2.jpg", "img10.jpg", less},
        {"img10.jpg", "img2.jpg", greater},
        {"a1", "a01", less},
        {"1.jpg", "01.jpg", less},
        {"img007", "img7", greater},
        {"0", "00", less},
        // the leading-zero tie-break at the first run decides before b and a are looked at
        {"x01b", "x1a", greater},
        {"a", "A", greater},
        {"IMG_1.JPG", "img_1.jpg", less},
        {"Apple b", "apple a", less},
        {"abc", "abc", equal},
        {"", "", equal},
        {"", "a", less},
        {"abc", "abcd", less},
        {"x9", "x", greater},
        {"a.jpg", "a1.jpg", less},
        {"a_1", "a1", greater},
        {"a 1", "a1", less},
        {"a-1", "a1", less},
        {"photo.jpg", "photo (1).jpg", greater},
        {"photo (2).jpg", "photo (10).jpg", less},
        {"a2b10", "a2b9", greater},
        {"a10", "a9z", greater},
        {"x12345678901234567890123", "x12345678901234567890124", less},
        {"x99999999999999999999999", "x100000000000000000000000", less},
        {"_x.jpg", "a.jpg", less},
        {"Z", "a", greater},
        {"9", "a", less},
        {"\xC3\xA9", "f", greater},          // é after every ASCII letter
        {"\xC3\x89", "\xC3\xA9", less},      // É and é are different characters, no folding
        {"\xC3\xA9", "\xC3\xAB", less},      // é, ë: texts that first differ inside a character
        {"x\xC3\xA9", "x\xE6\x97\xA5", less},  // two-byte before three-byte code point
        // the separator is an ordinary character: "\" is above every digit, "/" below
        {"sub2\\a.jpg", "sub\\a.jpg", less},
        {"sub10\\b.jpg", "sub\\a.jpg", less},
        {"sub/b.jpg", "sub2/a.jpg", less},
        // texts that first differ inside a digit run compare the whole run
        {"x12", "x9", greater},
        {"img102", "img12", greater},
        {"2023-01-05 12.30.45", "2023-01-05 12.30.5", greater},
        {"a00", "a0", greater},
        {"a0b", "a00", less},  // equal values: "0" has fewer zeros and decides before b is reached
        // bytes that are not UTF-8 sort after every character and differ from each other
        {"\xFF", "\xF4\x8F\xBF\xBF", greater},
        {"a\xFE", "a\xFF", less},
        {"a\xC3", "a\xC3\xA9", greater},
        {"a\xC3", "a\xC3", equal},
        {"\xA9", "\xC3\xA9", greater},
    };
    // Each pair is checked in both argument orders, so every case also tests antisymmetry.
    for (const auto& [a, b, expected] : cases) {
        EXPECT_EQ(order_name(natural_cmp(a, b)), std::string(order_name(expected))) << "'" << a << "' vs '" << b << "'";
        EXPECT_EQ(order_name(natural_cmp(b, a)), std::string(order_name(reversed(expected))))
            << "'" << b << "' vs '" << a << "'";
    }
}

TEST(NaturalCmp, SortsTheMixedNameList) {
    std::vector<std::string> names = {"img10.jpg", "img2.jpg",  "IMG1.jpg",  "img1.jpg",  "img01.jpg",
                                      "Img1.jpg",  "img1a.jpg", "img.jpg",   "img_1.jpg", "img 1.jpg",
                                      "a.jpg",     "B.jpg",     "_x.jpg"};
    // natural_cmp(x, y) < 0 serves as the strict weak ordering for std::sort. In the result, ' '
    // (32) comes before '.' (46), which comes before the digits. '_' (95) sits above the digits
    // and above folded uppercase letters, so "img_1.jpg" ends the list.
    std::sort(names.begin(), names.end(), [](const auto& x, const auto& y) { return natural_cmp(x, y) < 0; });
    const std::vector<std::string> expected = {"_x.jpg",   "a.jpg",     "B.jpg",     "IMG1.jpg", "Img1.jpg",
                                               "img 1.jpg", "img.jpg",  "img1.jpg",  "img1a.jpg", "img01.jpg",
                                               "img2.jpg", "img10.jpg", "img_1.jpg"};
    EXPECT_EQ(names, expected);
}

// A plain model of the order: both texts decoded to code points first (a byte outside valid
// UTF-8 stands for 0x110000 plus its value), then compared from the very front.
std::vector<char32_t> code_points(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte decides the sequence length: below 0x80 one byte, C2–DF two, E0–EF three,
        // F0–F4 four. Any other lead byte (80–C1 or F5–FF) gets length 0 and is treated as
        // invalid.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                           : lead >= 0xF0 && lead <= 0xF4   ? 4
                                                                            : 0;
        bool valid = length > 0 && i + length <= text.size();
        char32_t code = 0;
        if (valid) {
            // The payload bits kept from a multi-byte lead are 0x7F >> length: 0x1F for two bytes,
            // 0x0F for three, 0x07 for four.
            code = length == 1 ? lead : lead & (0x7Fu >> length);
            for (std::size_t k = 1; k < length && valid; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                // Every continuation byte must have the form 10xxxxxx. The first byte that does
                // not match ends the loop.
                valid = (next & 0xC0) == 0x80;
                code = (code << 6) | (next & 0x3Fu);
            }
            // Each length has a smallest code, which rejects overlong forms. For example, E0 80 80
            // decodes to 0, which is below 0x800, so it is invalid. Codes above 0x10FFFF and the
            // surrogates D800–DFFF are rejected as well.
            const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = valid && code >= smallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        }
        if (valid) {
            points.push_back(code);
            i += length;
        } else {
            // A byte outside valid UTF-8 becomes 0x110000 plus its value, above every code point
            // and distinct per byte. Only one byte is consumed, so the next byte is examined
            // afresh. For example, "a\xC3" gives 'a', 0x1100C3, and so sorts after "a\xC3\xA9",
            // which gives 'a', 0xE9.
            points.push_back(0x110000 + lead);
            ++i;
        }
    }
    return points;
}

std::strong_ordering model_cmp(const std::string& a, const std::string& b) {
    const auto x = code_points(a), y = code_points(b);
    const auto digit = [](char32_t c) { return c >= '0' && c <= '9'; };
    const auto fold = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    std::size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        // When both sides are at a digit, the whole digit run on each side is taken and the pair
        // of runs is compared as one step.
        if (digit(x[i]) && digit(y[j])) {
            std::size_t ie = i, je = j;
            while (ie < x.size() && digit(x[ie])) ++ie;
            while (je < y.size() && digit(y[je])) ++je;
            std::u32string rx(x.begin() + i, x.begin() + ie), ry(y.begin() + j, y.begin() + je);
            // Strips leading zeros; an all-zero run becomes empty. A longer stripped run is the
            // larger value, and stripped runs of equal length compare digit by digit. At equal
            // value, the shorter raw run comes first: "img007" against "img7" gives stripped "7"
            // on both sides, then raw lengths 3 > 1, so the result is greater.
            const auto sx = rx.substr(std::min(rx.find_first_not_of(U'0'), rx.size()));
            const auto sy = ry.substr(std::min(ry.find_first_not_of(U'0'), ry.size()));
            if (sx.size() != sy.size()) return sx.size() <=> sy.size();
            if (sx != sy) return sx.compare(sy) <=> 0;
            if (rx.size() != ry.size()) return rx.size() <=> ry.size();
            i = ie;
            j = je;
            continue;
        }
        // Folding adds 32 to ASCII A–Z only. A folded difference decides first. A raw difference
        // that remains is a case difference and decides at once, with uppercase lower.
        if (fold(x[i]) != fold(y[j])) return fold(x[i]) <=> fold(y[j]);
        if (x[i] != y[j]) return x[i] <=> y[j];
        ++i;
        ++j;
    }
    // When one text runs out, it is a prefix of the other and comes first. When both run out, the
    // texts are equal.
    if (i == x.size() && j == y.size()) return std::strong_ordering::equal;
    return i == x.size() ? std::strong_ordering::less : std::strong_ordering::greater;
}

// Short texts from a small alphabet, so that shared prefixes, digit runs and ties are common.
std::string random_text(std::mt19937& random) {
    // Besides letters, digits, '/' and ' ', the alphabet mixes two- and three-byte characters and
    // a byte that is never valid UTF-8.
    static const std::array<std::string, 16> pieces = {"0", "1", "9", "00", "a", "A", "b", "B", ".", " ", "_",
                                                       "/", "\xC3\xA9", "\xC3\x89", "\xE6\x97\xA5", "\xFF"};
    std::uniform_int_distribution<std::size_t> length(0, 6), piece(0, pieces.size() - 1);
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) text += pieces[piece(random)];
    // now and then a lone lead or continuation byte
    if (length(random) == 0) text.insert(text.size() / 2, 1, length(random) % 2 ? '\xC3' : '\xA9');
    return text;
}

TEST(NaturalCmp, IsAStrictTotalOrderOnRandomTexts) {
    // A fixed seed makes every run test the same texts.
    std::mt19937 random(20240607);
    for (int round = 0; round < 20000; ++round) {
        const std::string a = random_text(random), b = random_text(random), c = random_text(random);
        const auto ab = natural_cmp(a, b);
        // On every random pair, natural_cmp must agree with the model, and swapping the arguments
        // must reverse the answer.
        ASSERT_EQ(order_name(ab), std::string(order_name(model_cmp(a, b)))) << "'" << a << "' vs '" << b << "'";
        ASSERT_EQ(order_name(natural_cmp(b, a)), std::string(order_name(reversed(ab))))
            << "'" << a << "' vs '" << b << "'";
        // Only identical byte strings compare equal, so the order is total on byte strings and not
        // merely on names up to case or zeros.
        ASSERT_EQ(ab == 0, a == b) << "'" << a << "' vs '" << b << "'";
        ASSERT_TRUE(natural_cmp(a, a) == 0) << "'" << a << "'";
        std::array<std::string, 3> sorted = {a, b, c};
        std::sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) { return natural_cmp(x, y) < 0; });
        // After sorting three texts, each adjacent pair and the outer pair must be in order. This
        // catches intransitive triples.
        ASSERT_TRUE(natural_cmp(sorted[0], sorted[1]) <= 0 && natural_cmp(sorted[1], sorted[2]) <= 0 &&
                    natural_cmp(sorted[0], sorted[2]) <= 0)
            << "'" << sorted[0] << "', '" << sorted[1] << "', '" << sorted[2] << "'";
    }
}

// Keys are a shortcut only: whenever two exact keys differ they must order their texts as
// natural_cmp does, and for everyday names they should differ.
TEST(NaturalKey, NeverContradictsTheOrder) {
    // Exact keys that differ are compared as the pair (high, low) and must agree with natural_cmp.
    // natural_less receives the precomputed keys and must agree with natural_cmp in every case,
    // including equal or inexact keys.
    const auto check = [](const std::string& a, const std::string& b) {
        const NaturalKey ka = natural_key(a), kb = natural_key(b);
        if (ka.exact && kb.exact && (ka.high != kb.high || ka.low != kb.low)) {
            const bool key_less = ka.high != kb.high ? ka.high < kb.high : ka.low < kb.low;
            ASSERT_EQ(key_less, natural_cmp(a, b) < 0) << "'" << a << "' vs '" << b << "'";
        }
        ASSERT_EQ(natural_less(a, ka, b, kb), natural_cmp(a, b) < 0) << "'" << a << "' vs '" << b << "'";
    };
    std::mt19937 random(7);
    for (int round = 0; round < 50000; ++round) check(random_text(random), random_text(random));
    // A 300-digit run, lone lead bytes, case variants and names longer than sixteen characters are
    // meant to reach keys that are inexact or tied.
    const std::string long_run(300, '7');
    const std::vector<std::string> edges = {"", "0", "00", "000000000000000000001", "x" + long_run, "x" + long_run + "1",
                                            "a\xFF", "a\xC3", "a\xC3\xA9", "IMG_0001.JPG", "IMG_0001.jpg",
                                            "img_0001.JPG", "IMG_1.JPG", "IMG_01.JPG", "2023-01-05 12.30.45.jpg",
                                            "2023-01-05 12.30.5.jpg", "abcdefghijklmnop", "abcdefghijklmnopq",
                                            "abcdefghijklmnoP", "\x7f", "~", "\xC3\xA9", "Z", "z", "_", "9"};
    for (const auto& a : edges)
        for (const auto& b : edges) check(a, b);
}

TEST(NaturalKey, TellsEverydayNamesApart) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"IMG_0001.JPG", "IMG_0002.JPG"}, {"DSC00017.jpg", "DSC00170.jpg"}, {"img (2).jpg", "img (10).jpg"},
        {"Holiday Photo 7.png", "holiday Photo 7.png"}, {"2023-01-05 12.30.45.jpg", "2023-01-06 09.00.00.jpg"}};
    for (const auto& [a, b] : pairs) {
        const NaturalKey ka = natural_key(a), kb = natural_key(b);
        // These names should all get exact keys that alone order them, including a pair that
        // differs only in case.
        EXPECT_TRUE(ka.exact && kb.exact) << a << " " << b;
        EXPECT_TRUE(ka.high < kb.high || (ka.high == kb.high && ka.low < kb.low)) << a << " " << b;
    }
    // A very long digit run and a byte outside UTF-8 both leave the key inexact.
    EXPECT_FALSE(natural_key("x" + std::string(300, '1')).exact);
    EXPECT_FALSE(natural_key("a\xFF").exact);
}

}  // namespace
}  // namespace glimmerdeck
