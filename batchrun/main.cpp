// Batchrun: runs one SQL script file against a database described by a UDL file.
#include "batchrun/Program.h"

int main(int argc, char** argv) {
    return RunProgram(argc, argv);
}
