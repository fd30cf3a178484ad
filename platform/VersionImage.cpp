#include "platform/VersionImage.h"

#include "platform/VersionInfo.h"

#include <cstring>

namespace vt {

namespace {

constexpr uint32_t RT_VERSION = 16;
constexpr uint32_t kVsVersionInfoId = 1;
// A VS_VERSIONINFO's length is a 16-bit number, so no resource is larger than this.
constexpr uint64_t kMaxResource = 0xFFFF;

bool Fits(uint64_t off, uint64_t len, uint64_t size) {
    return off <= size && len <= size - off;
}

// Integer reads in either byte order; a read past the end fails.
class TReader {
public:
    TReader(const TImageSource& src, bool bigEndian = false) : FSrc(src), FBig(bigEndian) {}

    bool U16(uint64_t off, uint32_t& v) const { return Uint(off, 2, v); }
    bool U32(uint64_t off, uint32_t& v) const { return Uint(off, 4, v); }
    bool U64(uint64_t off, uint64_t& v) const {
        unsigned char b[8];
        if (!FSrc.Read(off, b, 8))
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(b[FBig ? 7 - i : i]) << (8 * i);
        return true;
    }
    const TImageSource& Source() const { return FSrc; }

private:
    bool Uint(uint64_t off, std::size_t n, uint32_t& v) const {
        unsigned char b[4];
        if (!FSrc.Read(off, b, n))
            return false;
        v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(b[FBig ? n - 1 - i : i]) << (8 * i);
        return true;
    }

    const TImageSource& FSrc;
    bool FBig;
};

std::string ReadBlob(const TImageSource& src, uint64_t off, uint64_t len) {
    if (len > kMaxResource)
        len = kMaxResource;
    if (!Fits(off, len, src.Size()))
        return {};
    std::string blob(static_cast<std::size_t>(len), '\0');
    if (!src.Read(off, blob.data(), blob.size()) || !IsVersionResource(blob))
        return {};
    uint32_t rootLength = static_cast<unsigned char>(blob[0]) | static_cast<unsigned char>(blob[1]) << 8;
    blob.resize(rootLength);
    return blob;
}

// ---- PE -------------------------------------------------------------------------------------

struct TPeSection {
    uint32_t VirtualSize, VirtualAddress, RawSize, RawPointer;
};

class TPeImage {
public:
    explicit TPeImage(const TImageSource& src) : FRd(src) {}

    bool Load() {
        uint32_t mz = 0, peOff = 0, sig = 0;
        if (!FRd.U16(0, mz) || mz != 0x5A4D || !FRd.U32(0x3C, peOff) || !FRd.U32(peOff, sig) ||
            sig != 0x00004550)
            return false;
        const uint64_t coff = uint64_t{peOff} + 4;
        uint32_t optSize = 0, magic = 0;
        if (!FRd.U16(coff + 2, FSectionCount) || !FRd.U16(coff + 16, optSize))
            return false;
        const uint64_t opt = coff + 20;
        if (!FRd.U16(opt, magic))
            return false;
        uint32_t countOff = 0, dirOff = 0;
        if (magic == 0x10B) {
            countOff = 92, dirOff = 96;
        } else if (magic == 0x20B) {
            countOff = 108, dirOff = 112;
        } else {
            return false;
        }
        uint32_t dirCount = 0;
        // The resource table is data directory 2.
        if (!FRd.U32(opt + countOff, dirCount) || dirCount < 3 || dirOff + 24 > optSize)
            return false;
        if (!FRd.U32(opt + dirOff + 16, FResourceRva))
            return false;
        FSections = opt + optSize;
        return FResourceRva != 0;
    }

    // File offset of rva when len bytes from there lie in one section's file data.
    bool Map(uint32_t rva, uint64_t len, uint64_t& off) const {
        for (uint32_t i = 0; i < FSectionCount; ++i) {
            TPeSection s{};
            const uint64_t at = FSections + 40ull * i;
            if (!FRd.U32(at + 8, s.VirtualSize) || !FRd.U32(at + 12, s.VirtualAddress) ||
                !FRd.U32(at + 16, s.RawSize) || !FRd.U32(at + 20, s.RawPointer))
                return false;
            if (rva < s.VirtualAddress || rva - s.VirtualAddress >= s.RawSize)
                continue;
            const uint64_t delta = rva - s.VirtualAddress;
            if (!Fits(delta, len, s.RawSize))
                return false;
            off = uint64_t{s.RawPointer} + delta;
            return Fits(off, len, FRd.Source().Size());
        }
        return false;
    }

    std::string VersionResource() const {
        uint64_t base = 0;
        if (!Map(FResourceRva, 16, base))
            return {};
        // type RT_VERSION -> name (VS_VERSION_INFO, else the first) -> first language
        uint32_t next = 0;
        if (!Entry(base, RT_VERSION, true, next) || !(next & 0x80000000u))
            return {};
        const uint64_t names = base + (next & 0x7FFFFFFFu);
        if (!Entry(names, kVsVersionInfoId, true, next) && !Entry(names, 0, false, next))
            return {};
        if (!(next & 0x80000000u))
            return {};
        if (!Entry(base + (next & 0x7FFFFFFFu), 0, false, next) || (next & 0x80000000u))
            return {};
        uint32_t dataRva = 0, dataSize = 0;
        uint64_t dataOff = 0;
        if (!FRd.U32(base + next, dataRva) || !FRd.U32(base + next + 4, dataSize))
            return {};
        const uint64_t want = dataSize < kMaxResource ? dataSize : kMaxResource;
        if (!Map(dataRva, want, dataOff))
            return {};
        return ReadBlob(FRd.Source(), dataOff, want);
    }

private:
    // The OffsetToData of the directory entry with the given id (or of the first entry).
    bool Entry(uint64_t dir, uint32_t id, bool byId, uint32_t& next) const {
        uint32_t named = 0, ids = 0;
        if (!FRd.U16(dir + 12, named) || !FRd.U16(dir + 14, ids))
            return false;
        const uint32_t count = named + ids;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t name = 0;
            const uint64_t e = dir + 16 + 8ull * i;
            if (!FRd.U32(e, name) || !FRd.U32(e + 4, next))
                return false;
            if (!byId || (!(name & 0x80000000u) && name == id))
                return true;
        }
        return false;
    }

    TReader FRd;
    uint32_t FSectionCount = 0;
    uint64_t FSections = 0;
    uint32_t FResourceRva = 0;
};

// ---- ELF ------------------------------------------------------------------------------------

std::string ElfVersionResource(const TImageSource& src) {
    unsigned char ident[16];
    if (!src.Read(0, ident, sizeof ident) || std::memcmp(ident,
                                                         "\x7F"
                                                         "ELF",
                                                         4) != 0)
        return {};
    const bool is64 = ident[4] == 2;
    if ((ident[4] != 1 && !is64) || (ident[5] != 1 && ident[5] != 2))
        return {};
    const TReader rd(src, ident[5] == 2);
    uint64_t shoff = 0;
    uint32_t entsize = 0, shnum = 0, shstrndx = 0, v32 = 0;
    if (is64) {
        if (!rd.U64(0x28, shoff) || !rd.U16(0x3A, entsize) || !rd.U16(0x3C, shnum) || !rd.U16(0x3E, shstrndx))
            return {};
    } else {
        if (!rd.U32(0x20, v32) || !rd.U16(0x2E, entsize) || !rd.U16(0x30, shnum) || !rd.U16(0x32, shstrndx))
            return {};
        shoff = v32;
    }
    if (shoff == 0 || entsize < (is64 ? 64u : 40u))
        return {};

    struct TSection {
        uint32_t Name = 0, Type = 0, Link = 0;
        uint64_t Offset = 0, Size = 0;
    };
    auto section = [&](uint64_t i, TSection& s) {
        const uint64_t at = shoff + i * entsize;
        if (is64)
            return rd.U32(at, s.Name) && rd.U32(at + 4, s.Type) && rd.U64(at + 24, s.Offset) &&
                   rd.U64(at + 32, s.Size) && rd.U32(at + 40, s.Link);
        uint32_t off = 0, size = 0;
        const bool ok = rd.U32(at, s.Name) && rd.U32(at + 4, s.Type) && rd.U32(at + 16, off) &&
                        rd.U32(at + 20, size) && rd.U32(at + 24, s.Link);
        s.Offset = off, s.Size = size;
        return ok;
    };

    // Extended numbering keeps the real counts in section 0.
    TSection first;
    uint64_t count = shnum;
    if (count == 0 || shstrndx == 0xFFFF) {
        if (!section(0, first))
            return {};
        if (count == 0)
            count = first.Size;
        if (shstrndx == 0xFFFF)
            shstrndx = first.Link;
    }
    if (!Fits(shoff, 0, src.Size()) || count > (src.Size() - shoff) / entsize || shstrndx >= count)
        return {};
    TSection names;
    if (!section(shstrndx, names))
        return {};

    constexpr uint32_t SHT_NOBITS = 8;
    const std::string_view wanted(VersionSectionName);
    for (uint64_t i = 0; i < count; ++i) {
        TSection s;
        if (!section(i, s))
            return {};
        char name[16] = {};
        if (s.Type == SHT_NOBITS || s.Name >= names.Size || names.Size - s.Name < wanted.size() + 1 ||
            !src.Read(names.Offset + s.Name, name, wanted.size() + 1))
            continue;
        if (std::string_view(name, wanted.size()) == wanted && name[wanted.size()] == '\0')
            return ReadBlob(src, s.Offset, s.Size);
    }
    return {};
}

} // namespace

bool TMemoryImage::Read(uint64_t off, void* dst, std::size_t len) const {
    if (!Fits(off, len, FBytes.size()))
        return false;
    if (len > 0)
        std::memcpy(dst, FBytes.data() + off, len);
    return true;
}

std::string FindVersionResource(const TImageSource& image) {
    TPeImage pe(image);
    if (pe.Load())
        return pe.VersionResource();
    return ElfVersionResource(image);
}

std::string FindVersionResource(std::string_view image) {
    return FindVersionResource(TMemoryImage(image));
}

} // namespace vt
