// Loading a compiled script from its container, and the map of its lines' origins.
#include "host/compiled_script.h"

#include "base/byte_io.h"
#include "frontend/container.h"
#include "frontend/token_stream.h"

namespace wisp {

namespace {

// Restores a script image from a container and converts the origins of its lines to and from
// bytes. Loading decodes the token stream first, because read_source_map checks the map against
// the token lines already in the image; a missing or unfit map costs the origins, not the script.
// write_source_map and read_source_map must keep the same field order and widths, since the map
// carries no tags that would show a difference.
void put_text(std::vector<uint8_t>& out, const WString& text) {
    put_le(out, uint32_t(text.length()), 4);
    put_units(out, text);
}

class MapReader : public ByteReader {
public:
    using ByteReader::ByteReader;
    bool text(WString& out) {
        uint32_t count;
        return le(count) && units(count, out);
    }
};

}  // namespace

std::vector<uint8_t> write_source_map(const ScriptImage& image) {
    std::vector<uint8_t> out;
    put_le(out, uint32_t(image.line_count()), 4);
    for (int32_t n = 1; n <= image.line_count(); ++n) {
        const SourceLine& line = *image.line(n);
        put_le(out, uint32_t(line.fileIndex), 4);
        put_le(out, uint32_t(line.lineInFile), 4);
        put_text(out, line.text);
        // Token lines are numbered from 1 with a slot 0 in front, so line n has its tokens at
        // index n.
        const TokenLine& tokens = image.tokenLines[size_t(n)];
        put_le(out, uint32_t(tokens.size()), 4);
        for (const Token& token : tokens.tokens) put_le(out, uint16_t(token.column), 2);
    }
    put_le(out, uint32_t(image.includeFiles.size()), 4);
    for (const WString& file : image.includeFiles) put_text(out, file);
    return out;
}

bool read_source_map(ScriptImage& image, const uint8_t* data, size_t size) {
    MapReader in(data, size);
    uint32_t lineCount;
    // Three lines go with four token slots, as slot 0 is extra; a map for another number of lines
    // is refused before a vector is sized from its count.
    if (!in.le(lineCount) || lineCount + 1 != image.tokenLines.size()) return false;
    std::vector<SourceLine> lines(lineCount);
    for (uint32_t n = 0; n < lineCount; ++n) {
        uint32_t fileIndex, lineInFile, tokenCount;
        if (!in.le(fileIndex) || !in.le(lineInFile) || !in.text(lines[n].text) || !in.le(tokenCount)) return false;
        lines[n].fileIndex = int32_t(fileIndex);
        lines[n].lineInFile = int32_t(lineInFile);
        TokenLine& tokens = image.tokenLines[n + 1];
        // Columns are stored without token kinds, so the count is what shows that they belong to
        // these tokens.
        if (tokenCount != uint32_t(tokens.size())) return false;
        for (Token& token : tokens.tokens)
            if (!in.le(token.column)) return false;
    }
    uint32_t fileCount;
    // Each name takes at least the four bytes of its count, so more names than the map has bytes
    // cannot be genuine; the test also bounds the allocation below.
    if (!in.le(fileCount) || fileCount > size) return false;
    std::vector<WString> files(fileCount);
    for (WString& file : files)
        if (!in.text(file)) return false;
    // The names follow the lines, so the indexes can be checked only now: with two names, -1, 0
    // and 1 pass.
    for (const SourceLine& line : lines)
        if (line.fileIndex < -1 || line.fileIndex >= int32_t(fileCount)) return false;
    // Lines and names replace those of the image only after the whole map has passed.
    image.lines = std::move(lines);
    image.includeFiles = std::move(files);
    return true;
}

int32_t load_compiled_script(ScriptImage& image, const WString& path) {
    container::Container compiled;
    if (compiled.open(path) != container::kOk) return -1;
    std::vector<uint8_t> stream;
    if (int32_t r = compiled.read_entry(WString(container::script_entry_name), stream); r != container::kOk) return r;
    if (!read_token_stream(image, stream.data(), stream.size(), path)) return container::kChecksumMismatch;
    std::vector<uint8_t> map;
    if (compiled.read_entry(WString(container::source_map_entry_name), map) == container::kOk &&
        read_source_map(image, map.data(), map.size()))
        return container::kOk;
    // Without the map every line is a line of the container itself, without text or columns.
    image.lines.assign(image.tokenLines.size() - 1, SourceLine());
    for (size_t n = 0; n < image.lines.size(); ++n) image.lines[n].lineInFile = int32_t(n + 1);
    image.includeFiles.assign(1, path);
    return container::kOk;
}

}  // namespace wisp
