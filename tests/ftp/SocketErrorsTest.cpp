// The socket error texts users read: each errno maps to the nearest Windows Sockets error, and
// anything unknown still says its number.
#include "ftp/SocketErrors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>

namespace korv {
namespace {

// Each errno goes first to a Windows Sockets code and then to that code's text. Errno values that
// share the nearest code, such as ECONNRESET and EPIPE, therefore read alike.
TEST(SocketErrors, ErrnoValuesReadAsTheirWindowsSocketsTexts) {
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ECONNREFUSED, "The attempt to connect was rejected"},
        {ETIMEDOUT, "Attempt to connect timed out without establishing a connection"},
        {ECONNRESET, "The connection was reset by the remote computer"},
        {EPIPE, "The connection was reset by the remote computer"},
        {EHOSTUNREACH, "No route to the host"},
        {ENETUNREACH, "The network cannot be reached from this host at this time"},
        {EADDRINUSE, "The specified address is already in use"},
        {ESHUTDOWN, "Cannot send ofter the socket has been shutdown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SocketErrorText(SocketErrorFromErrno(c.error)), c.text) << c.error;
    // Resolver codes map on their own. EAI_SYSTEM defers to the errno passed beside it, which here
    // gives the refused-connection text.
    EXPECT_EQ(SocketErrorText(SocketErrorFromResolver(EAI_NONAME, 0)), "Host not found");
    EXPECT_EQ(SocketErrorText(SocketErrorFromResolver(EAI_AGAIN, 0)),
              "Temporary error resolving the hostname.  Try again");
    EXPECT_EQ(SocketErrorText(SocketErrorFromResolver(EAI_SYSTEM, ECONNREFUSED)),
              "The attempt to connect was rejected");
    // A code with no text still names its number, 12345 here.
    EXPECT_EQ(SocketErrorText(12345), "Don't know! (error no. 12345)");
}

} // namespace
} // namespace korv
