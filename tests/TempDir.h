#pragma once
// A fresh temporary folder and files in it, with std::filesystem only, so that the Windows build's
// tests use it too.
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder, removed with the object.
class TTempDir {
public:
    TTempDir() {
        std::random_device seed;
        std::mt19937_64 random(seed());
        const fs::path base = fs::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::path candidate = base / ("pl-test-" + std::to_string(random()));
            // create_directory is false when the name is taken: someone else's folder, try another.
            if (fs::create_directory(candidate)) {
                FPath = std::move(candidate);
                return;
            }
        }
        throw std::runtime_error("no fresh temporary folder in " + base.string());
    }
    ~TTempDir() {
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    std::string operator/(const std::string& name) const { return (FPath / name).string(); }
    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace testsupport
