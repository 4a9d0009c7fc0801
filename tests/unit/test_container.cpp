// The compiled-script container: compression, checksum, the reader's result codes on sound,
// shifted, truncated and corrupted containers, and docs/container.json.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "frontend/container.h"
#include "frontend/container_codec.h"
#include "tests/tools/container_listing.h"
#include "tests/unit/temp_folder.h"

namespace wisp::container {
namespace {

// Builds containers in memory with build_container, writes them to a temporary folder and reads
// them back through Container, comparing contents and result codes. The codec tests below work on
// compress, expand and adler32 alone, so a failure there points at the codec and not at the file
// layout. The damaged containers are made by editing a sound one at offsets counted from the end
// of the marker or from the end of the data, so a change of layout or of the entry order breaks
// them. The last test compares the generated listing with the copy in docs.
std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string text_of(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(ContainerCodec, CompressionRoundTrips) {
    // The fixed seed makes the noise, and so any failure, the same on each run.
    std::mt19937 random(7);
    std::string noise(100000, 0);
    for (char& c : noise) c = char(random());
    std::string everyByte;
    for (int k = 0; k < 256 * 4; ++k) everyByte += char(k % 256);
    std::string repeats;
    for (int k = 0; k < 20000; ++k) repeats += "abc" + std::to_string(k % 97);
    // Runs whose lengths sit at the edges of each length code, up to the runs of 255 values.
    const std::vector<std::string> cases = {
        "a", "ab", noise, everyByte, repeats, std::string(4, 'x'), std::string(6, 'x'), std::string(7, 'x'),
        std::string(13, 'x'), std::string(14, 'x'), std::string(44, 'x'), std::string(45, 'x'),
        std::string(298, 'x'), std::string(299, 'x'), std::string(300, 'x'), std::string(554, 'x'),
        std::string(555, 'x'), std::string(70000, 'x'), noise.substr(0, 40000) + noise.substr(0, 40000),
    };
    // In the last case the first 40000 noise bytes come twice, so the second half can be matched
    // only by reaching 40000 bytes back.
    for (const std::string& c : cases) {
        std::vector<uint8_t> packed = compress(reinterpret_cast<const uint8_t*>(c.data()), c.size());
        std::vector<uint8_t> back;
        ASSERT_TRUE(expand(packed.data(), packed.size(), uint32_t(c.size()), back)) << c.size();
        // Comparing inside EXPECT_TRUE prints only the size on failure, not up to 100000 bytes of
        // binary data.
        EXPECT_TRUE(text_of(back) == c) << c.size();
    }
}

TEST(ContainerCodec, MalformedCompressionIsRefused) {
    std::string text(1000, 'q');
    std::vector<uint8_t> packed = compress(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::vector<uint8_t> out;
    EXPECT_FALSE(expand(packed.data(), packed.size(), 999, out));                // size differs from the header
    EXPECT_FALSE(expand(packed.data(), packed.size() - 2, 1000, out));           // cut short
    EXPECT_FALSE(expand(packed.data(), 6, 1000, out));                           // no header
    // The first eight bytes are the tag and the size, so bytes 8 and 9 begin the coded items.
    std::vector<uint8_t> far = packed;
    far[8] = 0x00;  // a match as the first item reaches before the start
    far[9] = 0x40;
    EXPECT_FALSE(expand(far.data(), far.size(), 1000, out));
    // The size bytes FF FF FF F0, highest first, equal the size passed to expand, so the refusal
    // cannot come from a size mismatch as in the first check.
    std::vector<uint8_t> huge = {'W', 'S', 'P', '1', 0xFF, 0xFF, 0xFF, 0xF0, 0x80, 0x00};
    EXPECT_FALSE(expand(huge.data(), huge.size(), 0xFFFFFFF0u, out));  // refused before allocating
}

TEST(ContainerCodec, Adler32) {
    const std::string text = "Wikipedia";
    EXPECT_EQ(adler32(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0x11E60398u);
    // Adler-32 starts its low sum at 1 and its high sum at 0, which is what remains for empty
    // input.
    EXPECT_EQ(adler32(nullptr, 0), 1u);
}

class ContainerFile : public ::testing::Test {
protected:
    testing_support::TempFolder folder;

    // The three entries cover a well-compressing one with path and times, one without data, and
    // one stored uncompressed. "Raw" must stay last and uncompressed: the damage tests change or
    // cut the final bytes and expect only its checksum to notice.
    std::vector<Entry> entries() {
        std::vector<Entry> list(3);
        list[0].name = u"first";
        list[0].sourcePath = u"C:\\scripts\\first.txt";
        list[0].data = bytes_of(std::string(5000, 'z') + "tail");
        list[0].created = 0x01D0000000000001ull;
        list[0].modified = 0x01D0000000000002ull;
        list[1].name = u"empty";
        list[2].name = u"Raw";
        list[2].data = bytes_of("stored as it is");
        list[2].compressed = false;
        return list;
    }
    WString write(const std::string& name, const std::string& prefix, const std::vector<uint8_t>& body) {
        return folder.write(name, prefix + text_of(body));
    }
};

TEST_F(ContainerFile, EntriesReadBackWithTheirTimes) {
    // The text in front means the marker is not at offset 0, so open has to search the file for
    // it.
    WString path = write("c.bin", "any program before it", build_container(entries()));
    Container c;
    ASSERT_EQ(c.open(path), kOk);
    std::vector<uint8_t> data;
    uint64_t created = 0, modified = 0;
    ASSERT_EQ(c.read_entry(u"first", data, created, modified), kOk);
    EXPECT_EQ(text_of(data), std::string(5000, 'z') + "tail");
    EXPECT_EQ(created, 0x01D0000000000001ull);
    EXPECT_EQ(modified, 0x01D0000000000002ull);
    ASSERT_EQ(c.read_entry(u"empty", data), kOk);
    EXPECT_TRUE(data.empty());
    ASSERT_EQ(c.read_entry(u"Raw", data), kOk);
    EXPECT_EQ(text_of(data), "stored as it is");
    EXPECT_EQ(c.read_entry(u"raw", data), kNoEntry);  // names compare exactly
    WString source;
    // Reading the first entry again after the later ones shows that read_entry does not depend on
    // the order of calls.
    ASSERT_EQ(c.read_entry(u"first", data), kOk);
    Container again;
    ASSERT_EQ(again.open(path), kOk);
    EXPECT_EQ(again.find_entry(u"first", &source), kOk);
    EXPECT_TRUE(source == u"C:\\scripts\\first.txt");
}

TEST_F(ContainerFile, MarkerAcrossABlockBoundaryIsFound) {
    // The marker starts 10 or 20 bytes before a multiple of 65536, exactly on it, or with a single
    // byte ahead of the third one. A search that reads by blocks must join the pieces.
    for (size_t before : {size_t(65536 - 10), size_t(65536 - 20), size_t(65536), size_t(3 * 65536 - 1)}) {
        WString path = write("shifted.bin", std::string(before, '\xEE'), build_container(entries()));
        Container c;
        std::vector<uint8_t> data;
        ASSERT_EQ(c.open(path), kOk) << before;
        // Reading the last entry also proves that the entries before it are stepped over correctly
        // from the shifted start.
        EXPECT_EQ(c.read_entry(u"Raw", data), kOk) << before;
    }
}

TEST_F(ContainerFile, BrokenContainersGiveTheirCodes) {
    const std::vector<uint8_t> sound = build_container(entries());
    auto open_result = [&](const std::vector<uint8_t>& body) {
        Container c;
        return c.open(write("broken.bin", "", body));
    };
    // Returns the code of open if that fails, otherwise that of read_entry, so a test expecting a
    // read error also proves that open accepted the file.
    auto read_result = [&](const std::vector<uint8_t>& body, const char16_t* name) {
        Container c;
        std::vector<uint8_t> data;
        int32_t opened = c.open(write("broken.bin", "", body));
        return opened != kOk ? opened : c.read_entry(WString(name), data);
    };
    Container missing;
    EXPECT_EQ(missing.open(folder.path("nothing-here.bin")), kCannotOpen);
    EXPECT_EQ(open_result(bytes_of("no marker at all")), kNoMarker);
    std::vector<uint8_t> version = sound;
    // The version follows the marker directly, so one flipped bit here leaves the marker intact
    // and spoils only the version.
    version[kFullMarkerSize] ^= 1;
    EXPECT_EQ(open_result(version), kWrongVersion);
    // Of the 4 + 16 header bytes only 6 remain. The version itself is whole, yet a header cut
    // short is reported with the same code.
    std::vector<uint8_t> cutHeader(sound.begin(), sound.begin() + kFullMarkerSize + 6);
    EXPECT_EQ(open_result(cutHeader), kWrongVersion);
    std::vector<uint8_t> payload = sound;
    payload[payload.size() - 3] ^= 0x55;  // inside the last entry's payload
    EXPECT_EQ(read_result(payload, u"Raw"), kChecksumMismatch);
    // Checksums are kept per entry, so damage in "Raw" leaves "first" readable.
    EXPECT_EQ(read_result(payload, u"first"), kOk);
    // "stored as it is" has 15 bytes and loses 5; the shortened payload is reported as a checksum
    // mismatch, not as a missing entry.
    std::vector<uint8_t> truncated(sound.begin(), sound.end() - 5);
    EXPECT_EQ(read_result(truncated, u"Raw"), kChecksumMismatch);
    // Ends 6 bytes into the first entry, within its name length. The container still opens, and
    // the lookup then finds no entry.
    std::vector<uint8_t> inHeader(sound.begin(), sound.begin() + kFullMarkerSize + 4 + 16 + 6);
    EXPECT_EQ(read_result(inHeader, u"first"), kNoEntry);
    // A name length of four thousand million units, and a stored size beyond the file.
    std::vector<uint8_t> longName = sound;
    size_t lengthAt = kFullMarkerSize + 4 + 16 + 4;
    // Flipping all 32 bits turns the small length into one close to 2^32, which the reader must
    // reject instead of trying to read such a name.
    for (int k = 0; k < 4; ++k) longName[lengthAt + size_t(k)] ^= 0xFF;
    EXPECT_EQ(read_result(longName, u"first"), kNoEntry);
}

TEST(ContainerJson, FileIsCurrent) {
    std::string here = __FILE__;  // .../tests/unit/test_container.cpp
    // rfind takes the last "tests" in the path, so a parent folder of that name does no harm;
    // "test_container" lacks the s and cannot match.
    std::string path = here.substr(0, here.rfind("tests")) + "docs/container.json";
#ifdef _WIN32
    // A Windows build made on a Unix system has a __FILE__ beginning with a slash; Wine maps the
    // Unix root to drive Z:.
    if (path[0] == '/') path.insert(0, "Z:");
#endif
    // Binary mode keeps line ends untranslated, so the comparison is byte for byte on Windows too.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(text.str() == container_json()) << "docs/container.json is out of date: run tools/gen-container-json";
}

}  // namespace
}  // namespace wisp::container
