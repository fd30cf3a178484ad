/*
 * Gives the folder separator as one character and as a delimiter string.
 */
#include "shared/vtDirs.h"

const char PathDelim = '/';
const char* const FolderDelimiters = "/";
