#include "ftp/SocketErrors.h"

#include "platform/Format.h"

#include <cerrno>
#include <netdb.h>

namespace korv {

int SocketErrorFromErrno(int error) {
    switch (error) {
    case EINTR:
        return kWsaEintr;
    case EACCES:
    case EPERM:
        return kWsaEacces;
    case EFAULT:
        return kWsaEfault;
    case EINVAL:
        return kWsaEinval;
    case EMFILE:
    case ENFILE:
        return kWsaEmfile;
    case EWOULDBLOCK:
        return kWsaEwouldblock;
    case EINPROGRESS:
        return kWsaEinprogress;
    case EALREADY:
        return kWsaEalready;
    case ENOTSOCK:
    case EBADF:
        return kWsaEnotsock;
    case EDESTADDRREQ:
        return kWsaEdestaddrreq;
    case EMSGSIZE:
        return kWsaEmsgsize;
    case EPROTOTYPE:
        return kWsaEprototype;
    case ENOPROTOOPT:
        return kWsaEnoprotoopt;
    case EPROTONOSUPPORT:
        return kWsaEprotonosupport;
    case ESOCKTNOSUPPORT:
        return kWsaEsocktnosupport;
    case EOPNOTSUPP:
        return kWsaEopnotsupp;
    case EPFNOSUPPORT:
        return kWsaEpfnosupport;
    case EAFNOSUPPORT:
        return kWsaEafnosupport;
    case EADDRINUSE:
        return kWsaEaddrinuse;
    case EADDRNOTAVAIL:
        return kWsaEaddrnotavail;
    case ENETDOWN:
        return kWsaEnetdown;
    case ENETUNREACH:
        return kWsaEnetunreach;
    case ENETRESET:
        return kWsaEnetreset;
    case ECONNABORTED:
        return kWsaEconnaborted;
    case ECONNRESET:
    case EPIPE:
        return kWsaEconnreset;
    case ENOBUFS:
    case ENOMEM:
        return kWsaEnobufs;
    case EISCONN:
        return kWsaEisconn;
    case ENOTCONN:
        return kWsaEnotconn;
    case ESHUTDOWN:
        return kWsaEshutdown;
    case ETIMEDOUT:
        return kWsaEtimedout;
    case ECONNREFUSED:
        return kWsaEconnrefused;
    case EHOSTDOWN:
        return kWsaEhostdown;
    case EHOSTUNREACH:
        return kWsaEhostunreach;
    default:
        return error;
    }
}

int SocketErrorFromResolver(int result, int savedErrno) {
    switch (result) {
    case EAI_AGAIN:
        return kWsaTryAgain;
    case EAI_FAIL:
        return kWsaNoRecovery;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return kWsaNoData;
#endif
    case EAI_ADDRFAMILY:
        return kWsaNoData;
    case EAI_MEMORY:
        return kWsaEnobufs;
    case EAI_SERVICE:
    case EAI_SOCKTYPE:
        return kWsaEsocktnosupport;
    case EAI_FAMILY:
        return kWsaEafnosupport;
    case EAI_SYSTEM:
        return SocketErrorFromErrno(savedErrno);
    default:
        return kWsaHostNotFound;
    }
}

std::string SocketErrorText(int code) {
    switch (code) {
    case kWsaEintr:
        return "The (blocking) call was cancelled via WSACancelBlockingCall()";
    case kWsaEacces:
        return "Access permission denied";
    case kWsaEfault:
        return "The nSockAddrLen argument is incorrect";
    case kWsaEinval:
        return "The socket is not already bound to an address";
    case kWsaEmfile:
        return "No more file descriptors are available";
    case kWsaEwouldblock:
        return "The socket is marked as nonblocking and the connection cannot be completed immediately";
    case kWsaEinprogress:
        return "A blocking Windows Sockets call is in progress";
    case kWsaEalready:
        return "Operation already in progress";
    case kWsaEnotsock:
        return "The descriptor is not a socket";
    case kWsaEdestaddrreq:
        return "A destination address is required";
    case kWsaEmsgsize:
        return "Message is too long";
    case kWsaEprototype:
        return "Protocol is the wrong type for this socket";
    case kWsaEnoprotoopt:
        return "Bad protocol option";
    case kWsaEprotonosupport:
        return "Protocol not supported";
    case kWsaEsocktnosupport:
        return "Socket type not supported";
    case kWsaEopnotsupp:
        return "Operation not supported";
    case kWsaEpfnosupport:
        return "Protocol family not supported";
    case kWsaEafnosupport:
        return "Addresses in the specified family cannot be used with this socket";
    case kWsaEaddrinuse:
        return "The specified address is already in use";
    case kWsaEaddrnotavail:
        return "The specified address is not available";
    case kWsaEnetdown:
        return "Network is down";
    case kWsaEnetunreach:
        return "The network cannot be reached from this host at this time";
    case kWsaEnetreset:
        return "Network dropped connection on reset";
    case kWsaEconnaborted:
        return "Host software aborted connection";
    case kWsaEconnreset:
        return "The connection was reset by the remote computer";
    case kWsaEnobufs:
        return "No buffer space is available. The socket cannot be connected";
    case kWsaEisconn:
        return "The socket is already connected";
    case kWsaEnotconn:
        return "Socket is not connected";
    case kWsaEshutdown:
        return "Cannot send ofter the socket has been shutdown";
    case kWsaEtimedout:
        return "Attempt to connect timed out without establishing a connection";
    case kWsaEconnrefused:
        return "The attempt to connect was rejected";
    case kWsaEhostdown:
        return "Remote host is down";
    case kWsaEhostunreach:
        return "No route to the host";
    case kWsaEproclim:
        return "Too many processes using Windows Sockets";
    case kWsaSysnotready:
        return "Network subsystem is not ready";
    case kWsaVernotsupported:
        return "Windows Sockets does not support this version";
    case kWsaNotinitialised:
        return "Sockets not initialised";
    case kWsaHostNotFound:
        return "Host not found";
    case kWsaTryAgain:
        return "Temporary error resolving the hostname.  Try again";
    case kWsaNoRecovery:
        return "Non recoverable error with database lookup";
    case kWsaNoData:
        return "Valid name, but no data record of the requested type";
    default:
        return StrFormat("Don't know! (error no. %d)", code);
    }
}

} // namespace korv
