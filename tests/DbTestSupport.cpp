#include "tests/DbTestSupport.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace dbtest {

// Binds a port, then frees it without listening: a connection there is refused at once.
int ClosedPort() {
#ifdef _WIN32
    // The Windows build runs only the window checks, which reach no database.
    return 9;
#else
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0)
            close(fd);
        return 9; // discard: nothing listens there on a test machine
    }
    const int port = ntohs(addr.sin_port);
    close(fd);
    return port;
#endif
}

std::string ScriptedOdbcConnectionString() {
    return "Provider=MSDASQL.1;Extended Properties=\"DRIVER=" PL_SCRIPTED_ODBC_DRIVER "\"";
}

} // namespace dbtest
