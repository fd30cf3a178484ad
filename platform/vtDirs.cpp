/*
 * Works out where the program's files live. The log goes beside the program when a trial write
 * there succeeds, else to the per-user state folder; a user's file is looked up beside the program
 * first, then in the settings folder. The delimiters and the per-user folders come from the
 * platform's own source file.
 */
#include "platform/vtDirs.h"

#include "platform/ProcessInfo.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

std::string EnsureTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == PathDelim)
        return path;
    return path + PathDelim;
}

std::string ProgramDirectory() {
    const std::string exe = vt::ExecutablePath();
    const auto cut = exe.find_last_of(FolderDelimiters);
    return EnsureTrailingBackslash(cut == std::string::npos ? std::string() : exe.substr(0, cut + 1));
}

bool DirectoryWritable(const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return false;
    // The clock count makes the name unlikely to exist already, which matters because opening
    // truncates the file and the end removes it.
    const std::filesystem::path probe =
        std::filesystem::path(folder) /
        (".portledger-write-test-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The inner block closes the stream before the removal, because Windows refuses to delete a
    // file that is still open.
    bool written = false;
    {
        std::ofstream file(probe, std::ios::binary | std::ios::trunc);
        written = file.good();
    }
    std::filesystem::remove(probe, ec);
    return written;
}

std::string DefaultLogDirectory() {
    const std::string program = ProgramDirectory();
    if (DirectoryWritable(program))
        return program;
    const std::string state = StateDirectory();
    std::error_code ec;
    std::filesystem::create_directories(state, ec);
    return state;
}

std::string UserFilePath(const std::string& name) {
    std::error_code ec;
    const std::string beside = ProgramDirectory() + name;
    if (std::filesystem::exists(beside, ec))
        return beside;
    return SettingsDirectory() + name;
}
