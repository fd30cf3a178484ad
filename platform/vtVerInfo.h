#pragma once
// TvtVerInfo: the main texts of a file's version resource. Writing Filename reads the file;
// every other property only stores its text. All texts are 8-bit ANSI.
#include <string>

// Lives as a member of its window (the window owns it and destroys it with itself).
class TvtVerInfo {
public:
    TvtVerInfo() = default;

    const std::string& Copyright() const { return FCopyright; }
    void SetCopyright(const std::string& value) { FCopyright = value; }
    const std::string& Filename() const { return FFilename; }
    // Stores the path and reads its version resource. When the file cannot be read or has no
    // resource, the texts except LanguageId become empty.
    void SetFilename(const std::string& value);
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& value) { FDescription = value; }
    const std::string& Language() const { return FLanguage; }
    void SetLanguage(const std::string& value) { FLanguage = value; }
    const std::string& Version() const { return FVersion; }
    void SetVersion(const std::string& value) { FVersion = value; }
    const std::string& Company() const { return FCompany; }
    void SetCompany(const std::string& value) { FCompany = value; }
    const std::string& Product() const { return FProduct; }
    void SetProduct(const std::string& value) { FProduct = value; }
    const std::string& LanguageId() const { return FLanguageId; }
    void SetLanguageId(const std::string& value) { FLanguageId = value; }

private:
    bool ReadVersionInfo(const std::string& path);
    bool ReadTranslation(void* buffer);
    std::string QueryVersionString(void* buffer, const std::string& key) const;

    std::string FCopyright, FFilename, FDescription, FLanguage, FVersion, FCompany, FProduct, FLanguageId;
    // Working values while a file is read: they become LanguageId and Language.
    std::string FIdText, FLanguageName;
};

// What --version prints: "name version" and the copyright line, each ending in a newline, read
// from the running program's own version resource ("name (no version resource)" without one).
std::string ProgramVersionText(const std::string& name);
