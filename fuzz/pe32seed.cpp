// pe32seed IN OUT: rewrites a PE32+ image (mingw-w64's 64-bit ld is the only PE linker the
// build has) as a PE32 image of the same sections, so that the version-information fuzz
// seeds hold both optional-header forms. The fields a resource reader uses are moved to
// their PE32 places; the section table follows the shorter header at once.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::uint32_t U16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

std::uint32_t U32(const std::string& b, std::size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

void Put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

int Fail(const char* why) {
    std::fprintf(stderr, "pe32seed: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return Fail("usage: pe32seed IN OUT");
    std::ifstream in(argv[1], std::ios::binary);
    std::string img((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (img.size() < 0x40 || U16(img, 0) != 0x5A4D)
        return Fail("input is no PE image");
    const std::size_t coff = U32(img, 0x3C) + 4;
    const std::size_t opt = coff + 20;
    if (opt + 112 > img.size() || U16(img, opt) != 0x20B)
        return Fail("input is no PE32+ image");
    const std::uint32_t sections = U16(img, coff + 2);
    const std::uint32_t oldSize = U16(img, coff + 16);
    const std::uint32_t dirs = U32(img, opt + 108);
    if (112 + 8ull * dirs > oldSize || opt + oldSize + 40ull * sections > img.size())
        return Fail("input headers do not fit");
    const std::string old = img.substr(opt, oldSize);
    const std::string table = img.substr(opt + oldSize, 40ull * sections);

    std::string pe32(96 + 8 * dirs, '\0');
    Put16(pe32, 0, 0x10B);
    std::memcpy(&pe32[2], &old[2], 22);   // linker version to BaseOfCode
    std::memcpy(&pe32[28], &old[24], 4);  // ImageBase, low half (BaseOfData stays 0)
    std::memcpy(&pe32[32], &old[32], 44); // alignments to DllCharacteristics, stack reserve low half
    std::memcpy(&pe32[76], &old[80], 4);  // stack commit
    std::memcpy(&pe32[80], &old[88], 4);  // heap reserve
    std::memcpy(&pe32[84], &old[96], 4);  // heap commit
    std::memcpy(&pe32[88], &old[104], 8); // loader flags, number of directories
    std::memcpy(&pe32[96], &old[112], 8 * dirs);

    Put16(img, coff, 0x14C); // i386
    Put16(img, coff + 16, static_cast<std::uint32_t>(pe32.size()));
    std::string headers = pe32 + table;
    headers.resize(oldSize + table.size(), '\0');
    img.replace(opt, headers.size(), headers);

    std::ofstream out(argv[2], std::ios::binary);
    out.write(img.data(), static_cast<std::streamsize>(img.size()));
    return out ? 0 : Fail("cannot write the output");
}
