// Loading a compiled script from its container, and the map of its lines' origins.
#include "host/compiled_script.h"

#include "frontend/container.h"
#include "frontend/token_stream.h"

namespace wisp {

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

void put_text(std::vector<uint8_t>& out, const WString& text) {
    put32(out, uint32_t(text.length()));
    for (int32_t k = 0; k < text.length(); ++k) {
        out.push_back(uint8_t(text[k]));
        out.push_back(uint8_t(text[k] >> 8));
    }
}

class MapReader {
public:
    MapReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool u32(uint32_t& v) {
        if (size_ - pos_ < 4) return false;
        v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 | uint32_t(data_[pos_ + 2]) << 16 |
            uint32_t(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return true;
    }
    bool i16(int16_t& v) {
        if (size_ - pos_ < 2) return false;
        v = int16_t(data_[pos_] | data_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool text(WString& out) {
        uint32_t count;
        if (!u32(count) || count > (size_ - pos_) / 2) return false;
        out.resize(int32_t(count));
        char16_t* d = out.mutable_data();
        for (uint32_t k = 0; k < count; ++k, pos_ += 2) d[k] = char16_t(data_[pos_] | data_[pos_ + 1] << 8);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace

std::vector<uint8_t> write_source_map(const ScriptImage& image) {
    std::vector<uint8_t> out;
    put32(out, uint32_t(image.line_count()));
    for (int32_t n = 1; n <= image.line_count(); ++n) {
        const SourceLine& line = *image.line(n);
        put32(out, uint32_t(line.fileIndex));
        put32(out, uint32_t(line.lineInFile));
        put_text(out, line.text);
        const TokenLine& tokens = image.tokenLines[size_t(n)];
        put32(out, uint32_t(tokens.size()));
        for (const Token& token : tokens.tokens) {
            out.push_back(uint8_t(token.column));
            out.push_back(uint8_t(uint16_t(token.column) >> 8));
        }
    }
    put32(out, uint32_t(image.includeFiles.size()));
    for (const WString& file : image.includeFiles) put_text(out, file);
    return out;
}

bool read_source_map(ScriptImage& image, const uint8_t* data, size_t size) {
    MapReader in(data, size);
    uint32_t lineCount;
    if (!in.u32(lineCount) || lineCount + 1 != image.tokenLines.size()) return false;
    std::vector<SourceLine> lines(lineCount);
    for (uint32_t n = 0; n < lineCount; ++n) {
        uint32_t fileIndex, lineInFile, tokenCount;
        if (!in.u32(fileIndex) || !in.u32(lineInFile) || !in.text(lines[n].text) || !in.u32(tokenCount)) return false;
        lines[n].fileIndex = int32_t(fileIndex);
        lines[n].lineInFile = int32_t(lineInFile);
        TokenLine& tokens = image.tokenLines[n + 1];
        if (tokenCount != uint32_t(tokens.size())) return false;
        for (Token& token : tokens.tokens)
            if (!in.i16(token.column)) return false;
    }
    uint32_t fileCount;
    if (!in.u32(fileCount) || fileCount > size) return false;
    std::vector<WString> files(fileCount);
    for (WString& file : files)
        if (!in.text(file)) return false;
    for (const SourceLine& line : lines)
        if (line.fileIndex < -1 || line.fileIndex >= int32_t(fileCount)) return false;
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
