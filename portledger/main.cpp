// Portledger: which device is plugged into which port of a managed switch.
#include "portledger/Program.h"

int main(int argc, char** argv) {
    return RunProgram(argc, argv);
}
