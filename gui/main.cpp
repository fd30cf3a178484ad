// Portledger: which device is plugged into which port of a managed switch.
#include "gui/Program.h"
#include "platform/Secrets.h"

int main(int argc, char** argv) {
    // Communities and passphrases stay out of core files.
    vt::DisableCoreDumps();
    return RunProgram(argc, argv);
}
