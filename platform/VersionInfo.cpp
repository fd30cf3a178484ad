#include "platform/VersionInfo.h"

#include "platform/AnsiText.h"
#include "platform/VersionImage.h"

#include <cstring>
#include <fstream>

namespace vt {

namespace {

// A filled buffer: header, the resource as read, then room for the ANSI forms of its strings,
// each kept at the same offset as its UTF-16 original.
constexpr char kMagic[4] = {'V', 'T', 'V', 'I'};
constexpr std::size_t kHeader = 8;

std::size_t Align4(std::size_t n) {
    return (n + 3) & ~std::size_t{3};
}
uint32_t BufferSize(std::size_t blob) {
    return static_cast<uint32_t>(kHeader + 2 * Align4(blob) + 4);
}

class TFileImage : public TImageSource {
public:
    explicit TFileImage(const std::string& path) : FFile(path, std::ios::binary) {
        if (FFile) {
            FFile.seekg(0, std::ios::end);
            const auto end = FFile.tellg();
            FSize = end > 0 ? static_cast<uint64_t>(end) : 0;
        }
    }
    uint64_t Size() const override { return FSize; }
    bool Read(uint64_t off, void* dst, std::size_t len) const override {
        if (off > FSize || len > FSize - off)
            return false;
        FFile.clear();
        FFile.seekg(static_cast<std::streamoff>(off));
        FFile.read(static_cast<char*>(dst), static_cast<std::streamsize>(len));
        return static_cast<std::size_t>(FFile.gcount()) == len;
    }

private:
    mutable std::ifstream FFile;
    uint64_t FSize = 0;
};

std::string ReadResource(const std::string& fileName) {
    if (fileName.empty())
        return {};
    return FindVersionResource(TFileImage(fileName));
}

uint32_t U16(const unsigned char* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8;
}

// One node of the tree: String, StringTable, StringFileInfo, Var, VarFileInfo or the root.
struct TNode {
    std::size_t Start = 0, End = 0;
    std::size_t KeyStart = 0, KeyChars = 0;
    std::size_t ValueStart = 0, ValueBytes = 0;
    std::size_t Children = 0;
    bool Text = false;
};

// Reads the node at off; a length that runs past limit is cut to it.
bool ReadNode(const unsigned char* blob, std::size_t off, std::size_t limit, TNode& node) {
    if (off > limit || limit - off < 6)
        return false;
    const std::size_t length = U16(blob + off);
    if (length < 6)
        return false;
    node.Start = off;
    node.End = off + (length < limit - off ? length : limit - off);
    node.Text = U16(blob + off + 4) == 1;
    node.KeyStart = off + 6;
    std::size_t p = node.KeyStart;
    while (p + 2 <= node.End && U16(blob + p) != 0)
        p += 2;
    if (p + 2 > node.End)
        return false; // no terminated key
    node.KeyChars = (p - node.KeyStart) / 2;
    node.ValueStart = Align4(p + 2);
    if (node.ValueStart > node.End)
        node.ValueStart = node.End;
    std::size_t bytes = U16(blob + off + 2);
    if (node.Text)
        bytes *= 2; // string lengths count characters
    node.ValueBytes = bytes < node.End - node.ValueStart ? bytes : node.End - node.ValueStart;
    node.Children = Align4(node.ValueStart + node.ValueBytes);
    return true;
}

char16_t Fold(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

bool KeyIs(const unsigned char* blob, const TNode& node, std::u16string_view key) {
    if (node.KeyChars != key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (Fold(static_cast<char16_t>(U16(blob + node.KeyStart + 2 * i))) != Fold(key[i]))
            return false;
    }
    return true;
}

bool FindChild(const unsigned char* blob, const TNode& parent, std::u16string_view key, TNode& child) {
    std::size_t off = parent.Children;
    while (off < parent.End && ReadNode(blob, off, parent.End, child)) {
        if (KeyIs(blob, child, key))
            return true;
        off = Align4(child.End);
    }
    return false;
}

} // namespace

bool IsVersionResource(std::string_view blob) {
    TNode root;
    const auto* bytes = reinterpret_cast<const unsigned char*>(blob.data());
    return blob.size() >= 6 && U16(bytes) <= blob.size() && ReadNode(bytes, 0, blob.size(), root) &&
           KeyIs(bytes, root, u"VS_VERSION_INFO");
}

uint32_t GetFileVersionInfoSize(const std::string& fileName, uint32_t* handle) {
    if (handle)
        *handle = 0;
    const std::string blob = ReadResource(fileName);
    return blob.empty() ? 0 : BufferSize(blob.size());
}

namespace {
bool FillBuffer(std::string_view blob, uint32_t len, void* data) {
    if (!data || blob.empty() || len < BufferSize(6))
        return false;
    std::size_t keep = blob.size();
    if (len < BufferSize(keep))
        keep = ((len - BufferSize(0)) / 2) & ~std::size_t{3};
    auto* out = static_cast<unsigned char*>(data);
    const auto kept = static_cast<uint32_t>(keep);
    std::memcpy(out, kMagic, 4);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<unsigned char>(kept >> (8 * i));
    std::memcpy(out + kHeader, blob.data(), keep);
    std::memset(out + kHeader + keep, 0, BufferSize(keep) - kHeader - keep);
    return true;
}
} // namespace

bool GetFileVersionInfo(const std::string& fileName, uint32_t /*handle*/, uint32_t len, void* data) {
    return data && FillBuffer(ReadResource(fileName), len, data);
}

std::string VersionInfoBuffer(std::string_view blob) {
    if (!IsVersionResource(blob))
        return {};
    std::string buffer(BufferSize(blob.size()), '\0');
    FillBuffer(blob, static_cast<uint32_t>(buffer.size()), buffer.data());
    return buffer;
}

bool VerQueryValue(void* block, std::string_view subBlock, void** buffer, uint32_t* len) {
    if (!block || !buffer || !len)
        return false;
    auto* base = static_cast<unsigned char*>(block);
    if (std::memcmp(base, kMagic, 4) != 0)
        return false;
    const std::size_t size = base[4] | base[5] << 8 | base[6] << 16 | static_cast<std::size_t>(base[7]) << 24;
    unsigned char* blob = base + kHeader;
    unsigned char* ansi = blob + Align4(size);

    TNode node;
    if (!ReadNode(blob, 0, size, node))
        return false;
    std::size_t pos = 0;
    while (pos < subBlock.size()) {
        std::size_t slash = subBlock.find('\\', pos);
        if (slash == std::string_view::npos)
            slash = subBlock.size();
        if (slash > pos) {
            TNode child;
            if (!FindChild(blob, node, AnsiToUtf16(subBlock.substr(pos, slash - pos)), child))
                return false;
            node = child;
        }
        pos = slash + 1;
    }

    if (!node.Text) {
        *buffer = blob + node.ValueStart;
        *len = static_cast<uint32_t>(node.ValueBytes);
        return true;
    }
    const std::size_t chars = node.ValueBytes / 2;
    std::u16string text(chars, u'\0');
    for (std::size_t i = 0; i < chars; ++i)
        text[i] = static_cast<char16_t>(U16(blob + node.ValueStart + 2 * i));
    const std::string converted = Utf16ToAnsi(text);
    char* out = reinterpret_cast<char*>(ansi + node.ValueStart);
    std::memcpy(out, converted.data(), converted.size());
    out[converted.size()] = '\0';
    *buffer = out;
    *len = static_cast<uint32_t>(chars);
    return true;
}

} // namespace vt
