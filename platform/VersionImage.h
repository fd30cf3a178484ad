#pragma once
// Finding the version resource inside an executable image: PE resources (RT_VERSION) or our
// ELF section. Used by VersionInfo.cpp; reads through a bounds-checked source so that a
// hostile file can neither crash the reader nor make it allocate more than one resource.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// Random access to the bytes of an image.
class TImageSource {
public:
    virtual ~TImageSource() = default;
    virtual uint64_t Size() const = 0;
    // Copies len bytes at off into dst; false (and nothing copied) when they are not all there.
    virtual bool Read(uint64_t off, void* dst, std::size_t len) const = 0;
};

// An image held in memory.
class TMemoryImage : public TImageSource {
public:
    explicit TMemoryImage(std::string_view bytes) : FBytes(bytes) {}
    uint64_t Size() const override { return FBytes.size(); }
    bool Read(uint64_t off, void* dst, std::size_t len) const override;

private:
    std::string_view FBytes;
};

// The VS_VERSIONINFO blob of a PE or ELF image, cut to its root length; "" when there is none.
std::string FindVersionResource(const TImageSource& image);

} // namespace vt
