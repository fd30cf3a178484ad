/*
 * Supplies the POSIX driver names, without integrated security or ports inside SERVER.
 */
#include "platform/database/ProviderDrivers.h"

namespace vt {

const TProviderDrivers& ProviderDrivers() {
    static const TProviderDrivers drivers{"FreeTDS", "PostgreSQL Unicode", "MDBTools", false, false};
    return drivers;
}

} // namespace vt
