#pragma once
// Batchrun's script file: read as 8-bit text, split into lines, joined into one command text
// whose every line ends in CR LF.
#include "platform/TextList.h"

#include <string>

// Reads the whole file at path and splits it into lines (CR LF, lone CR or lone LF; a break at
// the very end adds no empty line). A file that cannot be opened or read raises vt::Exception
// "Cannot open file "<absolute path>". <system's description>". A file that holds a NUL byte
// raises an error that names the file, the byte's offset and its line: no part of it may run.
vt::TStringList LoadScriptLines(const std::string& path);
// The lines of a script's text, as LoadScriptLines splits a file's contents.
vt::TStringList ScriptLines(const std::string& text);

// The lines as one command text, each followed by CR LF.
std::string ScriptCommandText(const vt::TStringList& lines);

// 8-bit script text as UTF-16. On Windows that is the system's ANSI code page. Elsewhere the
// system's code page is UTF-8; a file that is not valid UTF-8 was written on Windows and is
// taken as Windows-1252, so that no character is lost. A UTF-8 signature (BOM) is dropped.
std::u16string ScriptTextToWide(const std::string& text);
