#pragma once
// The version-information service under its Windows names, over the published VS_VERSIONINFO
// layout. The resource is found in a PE file's resources (RT_VERSION) or in an ELF file's
// ".vt_version" section, which holds the same VS_VERSIONINFO blob (see cmake/VersionResource.cmake).
//
// Texts are 8-bit ANSI: VerQueryValue hands out string values converted from UTF-16 to
// Windows-1252 (see AnsiText.h), as the ANSI entry points do on a western Windows.
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// Name of the ELF section that carries our own executables' version resource.
inline constexpr const char* VersionSectionName = ".vt_version";

// Size of the buffer GetFileVersionInfo needs for the file's version resource; 0 when the file
// has none or cannot be read. handle, when given, is set to 0 (kept for the Windows signature).
uint32_t GetFileVersionInfoSize(const std::string& fileName, uint32_t* handle = nullptr);

// Copies the file's version resource into data (len bytes, as GetFileVersionInfoSize said).
// A smaller len keeps only what fits. False when there is no resource or len is too small to
// hold any of it.
bool GetFileVersionInfo(const std::string& fileName, uint32_t handle, uint32_t len, void* data);

// Finds a value in a buffer filled by GetFileVersionInfo. subBlock is a path of keys joined by
// "\": "\" is the fixed file info, "\VarFileInfo\Translation" the translation table,
// "\StringFileInfo\041D04E4\FileVersion" a string. Keys compare without regard to case; empty
// path components are skipped. For a string the value is ANSI text with a terminating NUL and
// len counts its characters as stored in the resource (normally including that NUL); for other
// values len is in bytes. The string conversion is kept inside block, so block is written to.
bool VerQueryValue(void* block, std::string_view subBlock, void** buffer, uint32_t* len);

// English display name of a language identifier (low 16 bits of lang; the high bits, such as a
// code page, are ignored), for example "Swedish" or "English (United States)". An unknown
// identifier gives "Language Neutral". Copies at most size - 1 characters plus a NUL into name
// and returns the number copied; with name == nullptr returns the full length.
uint32_t VerLanguageName(uint32_t lang, char* name, uint32_t size);

// The VS_VERSIONINFO blob inside a PE or ELF file image, or "" when there is none or the image
// is malformed. Never reads outside image.
std::string FindVersionResource(std::string_view image);

// The buffer GetFileVersionInfo fills for a resource blob as FindVersionResource gives it
// (empty when blob is not one): lets VerQueryValue read resources held in memory.
std::string VersionInfoBuffer(std::string_view blob);

// True when blob starts with a well-formed VS_VERSIONINFO header that fits in it.
bool IsVersionResource(std::string_view blob);

} // namespace vt
