// The rendition endpoint against the real server, on pictures made at test time with ffmpeg
// and exiftool: orientation, originals, the embedded thumbnail, validators, the cache cap,
// broken files and requests whose client left before their turn.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "pictures/jpeg_head.hpp"
#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using glimmerdeck::pictures::Size;
using Headers = std::vector<std::pair<std::string, std::string>>;

// The output of each tool is sent to /dev/null so it stays out of the test log. std::system
// returns 0 only when the shell command exits with status 0. A failed ASSERT here ends only this
// helper, not the calling test.
void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// Single quotes make the shell take a path that contains spaces as one word.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Reads the whole file in binary mode. If the file cannot be opened, the stream fails and the
// result is an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A camera-like JPEG: ffmpeg's test pattern at high quality.
void make_jpeg(const fs::path& path, Size size) {
    // The lavfi testsrc2 source draws a pattern of the given size. -frames:v 1 writes a single
    // frame, -q:v 2 asks for high JPEG quality, and -y overwrites a file left from an earlier run.
    run("ffmpeg -y -loglevel error -f lavfi -i testsrc2=size=" + std::to_string(size.width) + "x" +
        std::to_string(size.height) + " -frames:v 1 -q:v 2 " + quoted(path));
}

void set_orientation(const fs::path& path, int orientation) {
    // -n makes exiftool take the number as the raw tag value. -overwrite_original stops exiftool
    // from leaving a backup copy beside the picture, in the folder the server will scan.
    run("exiftool -q -overwrite_original -n -Orientation=" + std::to_string(orientation) + " " + quoted(path));
}

std::optional<Size> jpeg_size(const std::string& body) {
    // Reads only the head of the response body, so the size checked is the one written in the
    // returned JPEG itself, after any turning the server did.
    return glimmerdeck::pictures::read_jpeg_head(
               std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()))
        .stored_size;
}

std::string error_text(const HttpResponse& response) {
    // Parses the body as JSON. boost::json throws if the body is not an object holding a string
    // "error", so a non-JSON answer fails the test loudly.
    return std::string(boost::json::parse(response.body).as_object().at("error").as_string());
}

// Items in natural order of their names:
//   0 a_landscape.jpg  1200 x 800
//   1 b_sideways6.jpg  1200 x 800 stored, orientation 6
//   2 c_sideways8.jpg  1200 x 800 stored, orientation 8
//   3 d_small.png      100 x 50
//   4 e_thumbed.jpg    1500 x 1000 with a 300 x 200 EXIF thumbnail
//   5 f_truncated.jpg  the first half of a JPEG
//   6 g_empty.jpg      0 bytes
//   7 h_png_inside.jpg a PNG named .jpg, 600 x 400
//   8 i_movie.mp4      not a picture
class ImageEndpoint : public ::testing::Test {
protected:
    // Builds the folder once for the whole suite. The a_ to i_ prefixes fix the item numbers
    // listed above. The server is started last so that every file exists when it reads the folder
    // given with --dir.
    static void SetUpTestSuite() {
        tree_ = std::make_unique<TempTree>();
        const fs::path dir = tree_->folder("pics");
        make_jpeg(dir / "a_landscape.jpg", {1200, 800});
        for (int orientation : {6, 8}) {
            // Both turned files are byte copies of the landscape with only the Orientation tag
            // changed, so their stored pixels stay 1200 x 800.
            const fs::path turned = dir / (orientation == 6 ? "b_sideways6.jpg" : "c_sideways8.jpg");
            fs::copy_file(dir / "a_landscape.jpg", turned);
            set_orientation(turned, orientation);
        }
        run("ffmpeg -y -loglevel error -f lavfi -i testsrc2=size=100x50 -frames:v 1 " + quoted(dir / "d_small.png"));
        // The thumbnail source is written to the tree's root, outside pics, so it never becomes an
        // item itself.
        make_jpeg(tree_->root() / "thumb.jpg", {300, 200});
        make_jpeg(dir / "e_thumbed.jpg", {1500, 1000});
        // The "<=" form makes exiftool read the tag's value from the named file, embedding
        // thumb.jpg as the EXIF thumbnail.
        run("exiftool -q -overwrite_original '-ThumbnailImage<=" + (tree_->root() / "thumb.jpg").string() + "' " +
            quoted(dir / "e_thumbed.jpg"));
        const std::string whole = read_file(dir / "a_landscape.jpg");
        // Half of a valid JPEG: the head is intact but the scan data ends early.
        tree_->file("pics/f_truncated.jpg", whole.substr(0, whole.size() / 2));
        tree_->file("pics/g_empty.jpg", "");
        // -f image2 -c:v png force PNG content, since ffmpeg would otherwise choose the encoder
        // from the .jpg extension.
        run("ffmpeg -y -loglevel error -f lavfi -i testsrc2=size=600x400 -frames:v 1 -f image2 -c:v png " +
            quoted(dir / "h_png_inside.jpg"));
        tree_->file("pics/i_movie.mp4", "not really a movie");
        server_ = start_server({});
    }
    // The server is stopped before the tree is deleted, so it never works on files that are being
    // removed.
    static void TearDownTestSuite() {
        server_.reset();
        tree_.reset();
    }

    // Debug logging is turned on because several tests read the server's log lines, such as
    // source=, box= and cache=. Any extra arguments follow --dir.
    static std::unique_ptr<ServerProcess> start_server(std::vector<std::string> extra_args) {
        LaunchOptions options;
        options.args = {"--dir", (tree_->root() / "pics").string()};
        options.args.insert(options.args.end(), extra_args.begin(), extra_args.end());
        options.env["GLIMMERDECK_LOG"] = "glimmerdeck=debug";
        return ServerProcess::start(options);
    }

    // Targets the image route of session "initial", the one the server makes from --dir. The
    // method parameter lets HEAD share the same request building.
    static HttpResponse get(ServerProcess& server, int item, Size box, const Headers& headers = {},
                            std::string_view method = "GET") {
        return send_request(server.port(), method,
                            "/api/image/initial/" + std::to_string(item) + "?w=" + std::to_string(box.width) +
                                "&h=" + std::to_string(box.height),
                            headers);
    }

    static fs::path picture(std::string_view name) { return tree_->root() / "pics" / name; }

    // Shared by every test in the suite. Tests that need other server options start their own
    // ServerProcess and leave these alone.
    static inline std::unique_ptr<TempTree> tree_;
    static inline std::unique_ptr<ServerProcess> server_;
};

TEST_F(ImageEndpoint, ScalesToFitTheBoxAsAJpeg) {
    // The picture is 1200 x 800 and the box is 600 x 600. The smaller ratio is min(600/1200,
    // 600/800) = 0.5, which gives 600 x 400.
    const auto response = get(*server_, 0, {600, 600});
    ASSERT_EQ(response.status, 200u) << response.body;
    EXPECT_EQ(response.header("content-type"), "image/jpeg");
    EXPECT_EQ(response.header("x-rendition-source"), "scaled");
    EXPECT_EQ(response.header("content-length"), std::to_string(response.body.size()));
    EXPECT_EQ(jpeg_size(response.body), (Size{600, 400}));
}

TEST_F(ImageEndpoint, OrientationsSixAndEightComeOutPortrait) {
    // Orientations 6 and 8 turn the picture a quarter turn, so it is 800 x 1200 upright. For the
    // 1280 x 400 box the scale is min(1280/800, 400/1200) = 1/3, giving 266.7 x 400, which rounds
    // to 267. For 128 x 128 the scale is 128/1200, giving 85.3 x 128, which rounds to 85. Because
    // the stored size is checked, the pixels themselves must come out turned.
    for (int item : {1, 2}) {
        const auto stage = get(*server_, item, {1280, 400});
        ASSERT_EQ(stage.status, 200u);
        EXPECT_EQ(jpeg_size(stage.body), (Size{267, 400})) << item;
        const auto tile = get(*server_, item, {128, 128});
        ASSERT_EQ(tile.status, 200u);
        EXPECT_EQ(jpeg_size(tile.body), (Size{85, 128})) << item;
    }
}

TEST_F(ImageEndpoint, APictureSmallerThanTheBoxIsTheOriginalByteForByte) {
    for (std::string_view method : {"GET", "HEAD"}) {
        // 100 x 50 already fits in 1920 x 1080, so the file is not enlarged. The original is sent
        // with its own type and length, and HEAD sends the same headers with no body.
        const auto response = get(*server_, 3, {1920, 1080}, {}, method);
        ASSERT_EQ(response.status, 200u);
        EXPECT_EQ(response.header("content-type"), "image/png");
        EXPECT_EQ(response.header("x-rendition-source"), "original");
        EXPECT_EQ(response.header("content-length"), std::to_string(fs::file_size(picture("d_small.png"))));
        if (method == "GET") EXPECT_TRUE(response.body == read_file(picture("d_small.png")));
        else EXPECT_TRUE(response.body.empty());
    }
}

TEST_F(ImageEndpoint, TilesComeFromTheEmbeddedThumbnail) {
    // The 1500 x 1000 picture fitted to 192 x 192 is 192 x 128. That fits within the 300 x 200
    // thumbnail, so the thumbnail serves it. For 384 x 384 the fitted size is 384 x 256, which is
    // larger than the thumbnail, so the server decodes the picture itself.
    const auto tile = get(*server_, 4, {192, 192});
    ASSERT_EQ(tile.status, 200u);
    EXPECT_EQ(tile.header("x-rendition-source"), "exif-thumbnail");
    EXPECT_EQ(jpeg_size(tile.body), (Size{192, 128}));
    // wait_out blocks until the text appears in the server's output, since log lines can arrive
    // after the HTTP answer.
    server_->wait_out("source=exif-thumbnail box=192x192");
    EXPECT_NE(server_->out().find("source=exif-thumbnail box=192x192"), std::string::npos);
    // Larger than the thumbnail: decoded from the picture itself.
    EXPECT_EQ(get(*server_, 4, {384, 384}).header("x-rendition-source"), "scaled");
}

TEST_F(ImageEndpoint, StrongEtagAndNotModified) {
    // A strong tag has no "W/" prefix. A matching If-None-Match must give 304 with no body and the
    // same tag, while any other tag gives a full 200. The tag must also differ by box and by file.
    const auto first = get(*server_, 0, {300, 300});
    const auto etag = first.header("etag");
    ASSERT_TRUE(etag);
    EXPECT_FALSE(etag->starts_with("W/"));
    EXPECT_TRUE(first.header("cache-control").value_or("").starts_with("private, max-age="));

    const auto again = get(*server_, 0, {300, 300}, {{"If-None-Match", *etag}});
    EXPECT_EQ(again.status, 304u);
    EXPECT_TRUE(again.body.empty());
    EXPECT_EQ(again.header("etag"), etag);
    EXPECT_EQ(get(*server_, 0, {300, 300}, {{"If-None-Match", "\"something-else\""}}).status, 200u);

    EXPECT_NE(get(*server_, 0, {301, 300}).header("etag"), etag);  // another box, another tag
    EXPECT_NE(get(*server_, 3, {300, 300}).header("etag"), etag);  // another file
}

TEST_F(ImageEndpoint, ARewrittenFileGetsANewTag) {
    // Uses its own folder and server so the shared pictures keep their timestamps. Moving the
    // modification time 5 s forward must change the tag, so the old tag in If-None-Match no longer
    // matches and a full 200 comes back.
    const fs::path copy = tree_->root() / "rewritten";
    fs::create_directories(copy);
    fs::copy_file(picture("a_landscape.jpg"), copy / "p.jpg");
    LaunchOptions options;
    options.args = {"--dir", copy.string()};
    auto server = ServerProcess::start(options);
    const auto before = get(*server, 0, {300, 300}).header("etag");
    fs::last_write_time(copy / "p.jpg", fs::last_write_time(copy / "p.jpg") + std::chrono::seconds(5));
    const auto after = get(*server, 0, {300, 300}, {{"If-None-Match", before.value_or("")}});
    EXPECT_EQ(after.status, 200u);
    EXPECT_NE(after.header("etag"), before);
}

TEST_F(ImageEndpoint, BrokenFilesGetAClearAnswer) {
    // A truncated or empty JPEG is sent as the original bytes, not refused. The PNG named .jpg is
    // recognised by its content and scaled: 600 x 400 at 0.5 gives 300 x 200. The text file named
    // .mp4 is also sent as the original.
    const auto truncated = get(*server_, 5, {300, 300});
    EXPECT_EQ(truncated.status, 200u);
    EXPECT_EQ(truncated.header("x-rendition-source"), "original");
    EXPECT_TRUE(truncated.body == read_file(picture("f_truncated.jpg")));

    const auto empty = get(*server_, 6, {300, 300});
    EXPECT_EQ(empty.status, 200u);
    EXPECT_EQ(empty.header("x-rendition-source"), "original");
    EXPECT_TRUE(empty.body.empty());

    const auto png_inside = get(*server_, 7, {300, 300});  // told by its content, not its name
    EXPECT_EQ(png_inside.status, 200u);
    EXPECT_EQ(png_inside.header("x-rendition-source"), "scaled");
    EXPECT_EQ(jpeg_size(png_inside.body), (Size{300, 200}));

    const auto not_a_picture = get(*server_, 8, {300, 300});
    EXPECT_EQ(not_a_picture.status, 200u);
    EXPECT_EQ(not_a_picture.header("x-rendition-source"), "original");
}

TEST_F(ImageEndpoint, RequestErrorsAnswerAsTheMediaEndpointDoes) {
    const auto port = server_->port();
    // With nine items, 99 is an unknown item. The queries cover a missing h, a zero w, a w of
    // 8193, and a w that is not a number. Each must answer 400 as plain text rather than JSON, as
    // must an item id that is not a number. POST must answer 405.
    const auto unknown_session = send_request(port, "GET", "/api/image/nope/0?w=10&h=10");
    EXPECT_EQ(unknown_session.status, 404u);
    EXPECT_EQ(error_text(unknown_session), "Scan session not found or expired");
    const auto unknown_item = send_request(port, "GET", "/api/image/initial/99?w=10&h=10");
    EXPECT_EQ(unknown_item.status, 404u);
    EXPECT_EQ(error_text(unknown_item), "Item ID not found");
    for (const char* query : {"", "?w=10", "?w=0&h=10", "?w=8193&h=10", "?w=ten&h=10"}) {
        const auto bad = send_request(port, "GET", std::string("/api/image/initial/0") + query);
        EXPECT_EQ(bad.status, 400u) << query;
        EXPECT_EQ(bad.header("content-type"), "text/plain; charset=utf-8") << query;
    }
    EXPECT_EQ(send_request(port, "GET", "/api/image/initial/x?w=10&h=10").status, 400u);
    EXPECT_EQ(send_request(port, "POST", "/api/image/initial/0?w=10&h=10").status, 405u);
}

// Collects the first capture group of every match, in log order. The pattern must have one group
// of digits for std::stoull to parse.
std::vector<std::uint64_t> numbers_after(const std::string& log, const std::string& pattern) {
    std::vector<std::uint64_t> numbers;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoull((*it)[1].str()));
    return numbers;
}

std::size_t count_of(const std::string& log, std::string_view text) {
    std::size_t count = 0;
    // The search resumes one character after each match, so overlapping occurrences are counted
    // too.
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

TEST_F(ImageEndpoint, TheCacheStaysUnderItsCapAndServesRepeats) {
    // A cap of 1 given on the command line shows up in the log as 1048576 bytes. The loop asks for
    // 20 boxes, from 700 to 1175 in steps of 25. Waiting for the last box's line ensures that
    // every cache report is in the log before the figures are checked.
    auto server = start_server({"--rendition-cache", "1"});
    // Many sizes: far more than 1 MiB of renditions in all.
    for (std::uint32_t side = 700; side < 1200; side += 25) ASSERT_EQ(get(*server, 0, {side, side}).status, 200u);
    const std::string lines = server->wait_out("box=1175x1175");
    const auto held = numbers_after(lines, "cache=([0-9]+)/1048576");
    ASSERT_FALSE(held.empty());
    for (auto bytes : held) EXPECT_LE(bytes, 1048576u);

    // The last rendition is still held: asking again makes nothing new.
    const auto made_before = count_of(server->out(), "rendition made");
    ASSERT_EQ(get(*server, 0, {1175, 1175}).status, 200u);
    ASSERT_EQ(get(*server, 0, {250, 250}).status, 200u);  // a fresh one, as a marker in the log
    server->wait_out("box=250x250");
    EXPECT_EQ(count_of(server->out(), "rendition made"), made_before + 1);
}

TEST_F(ImageEndpoint, ARequestWhoseClientLeftBeforeItsTurnCostsNoDecode) {
    const fs::path dir = tree_->root() / "busy";
    fs::create_directories(dir);
    make_jpeg(dir / "a_big.jpg", {4000, 3000});
    make_jpeg(dir / "b_other.jpg", {1200, 800});
    LaunchOptions options;
    // A cache of 0 means every request needs its own decode, so no answer can come from earlier
    // work.
    options.args = {"--dir", dir.string(), "--rendition-cache", "0"};
    options.env["GLIMMERDECK_LOG"] = "glimmerdeck=debug";
    auto server = ServerProcess::start(options);

    // Stage renditions of the big picture in distinct boxes, enough to keep every decode
    // thread busy for a while; each on its own connection.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    // Sends four requests per hardware thread, each with a different box, from 3000 downwards.
    // Each has its own connection so none waits behind another on the same socket.
    // hardware_concurrency may report 0, hence the minimum of 1.
    std::vector<std::unique_ptr<HttpConnection>> stage;
    for (unsigned i = 0; i < threads * 4; ++i) {
        stage.push_back(std::make_unique<HttpConnection>(server->port()));
        stage.back()->send(request_text("GET", "/api/image/initial/0?w=" + std::to_string(3000 - i) + "&h=3000"));
    }
    // Rereads the log until at least one decode has started per thread. This means the workers are
    // occupied before the tile request is queued.
    for (unsigned started = 0; started < threads;) {
        const std::string log = server->wait_out("decode started", std::chrono::seconds(20));
        started = static_cast<unsigned>(count_of(log, "decode started"));
        ASSERT_GT(started, 0u) << "no decode started";
    }
    {
        // Item 1 is b_other.jpg. Its connection closes at the end of this block, while every
        // worker is still busy with the big picture.
        HttpConnection tile(server->port());
        tile.send(request_text("GET", "/api/image/initial/1?w=128&h=128"));
    }  // closed before any thread is free
    // All staged requests must still be answered in full.
    for (auto& connection : stage) EXPECT_EQ(connection->receive().status, 200u);

    const std::string log = server->wait_out("client gone", std::chrono::seconds(10));
    // The tile must be dropped before decoding: the log carries the drop message and never
    // mentions its 128 x 128 box.
    EXPECT_NE(log.find("rendition dropped before its decode: client gone"), std::string::npos);
    EXPECT_EQ(log.find("box=128x128"), std::string::npos) << "the tile was decoded";
}

}  // namespace
