// A real FTP server for the tests and the benchmark: vsftpd on a free loopback port, serving a
// scratch folder to anonymous users and to a local user made for the tests ("korvftp", with a
// PAM service of its own so that no login shell is needed). vsftpd needs root for local logins;
// Usable() says why it cannot run here otherwise.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korv::test {

inline constexpr const char* kFtpUser = "korvftp";
inline constexpr const char* kFtpPassword = "Korv-ftp-7";

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether ::1 can be bound here (a machine without IPv6 loopback skips those tests).
inline bool HasIpv6Loopback() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// A port nobody listens on now.
inline int FreePort() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    socklen_t length = sizeof(address);
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin6_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

class VsftpdServer {
public:
    static constexpr const char* kProgram = "/usr/sbin/vsftpd";

    // `extraConfig`: lines added to the configuration (TLS, for one).
    explicit VsftpdServer(const std::string& extraConfig = std::string()) : m_extraConfig(extraConfig) {
        if (::access(kProgram, X_OK) != 0) {
            m_unusable = "vsftpd is not installed (scripts/setup installs it)";
            return;
        }
        if (::geteuid() != 0) {
            m_unusable = "vsftpd serves local users only when started as root";
            return;
        }
        if (!EnsureUser())
            return;
        std::string pattern = "/tmp/korv-ftp-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            m_unusable = "no scratch folder";
            return;
        }
        m_folder = pattern;
        ::chmod(m_folder.c_str(), 0755);
        ::mkdir(Root().c_str(), 0755);
        ::mkdir((m_folder + "/empty").c_str(), 0755);
        // The user writes anywhere under the root; anonymous users only read.
        const passwd* user = ::getpwnam(kFtpUser);
        if (::chown(Root().c_str(), user->pw_uid, user->pw_gid) != 0) {
            m_unusable = "cannot give the root to the test user";
            return;
        }
        m_port = FreePort();
        WriteFileBytes(m_folder + "/vsftpd.conf", Config());
        Start();
    }

    ~VsftpdServer() {
        Stop();
        if (!m_folder.empty()) {
            const std::string command = "rm -rf '" + m_folder + "'";
            (void)std::system(command.c_str());
        }
    }

    // Empty when the server runs; otherwise why it does not.
    const std::string& Unusable() const { return m_unusable; }
    int Port() const { return m_port; }
    // The folder users see as "/".
    std::string Root() const { return m_folder + "/root"; }
    std::string Path(const std::string& relative) const { return Root() + "/" + relative; }
    // Puts a file on the server, owned by the test user.
    void Put(const std::string& relative, const std::string& bytes) const {
        WriteFileBytes(Path(relative), bytes);
        OwnByUser(Path(relative));
    }
    void MakeDir(const std::string& relative) const {
        ::mkdir(Path(relative).c_str(), 0755);
        OwnByUser(Path(relative));
    }

private:
    static void OwnByUser(const std::string& path) {
        if (const passwd* user = ::getpwnam(kFtpUser))
            (void)::chown(path.c_str(), user->pw_uid, user->pw_gid);
    }

    bool EnsureUser() {
        if (!::getpwnam(kFtpUser)) {
            const std::string add = std::string("useradd -M -d / -s /usr/sbin/nologin ") + kFtpUser +
                                    " && echo '" + kFtpUser + ":" + kFtpPassword + "' | chpasswd";
            // Another test program may be making it at the same moment: what counts is that it exists.
            (void)std::system(add.c_str());
            if (!::getpwnam(kFtpUser)) {
                m_unusable = "cannot make the test user";
                return false;
            }
        }
        // Logins through the system's password check, without vsftpd's demand for a login shell.
        const char* pam = "/etc/pam.d/korvanel-ftp-test";
        const std::string service =
            "# Korvanel's FTP tests: local users with a password.\n"
            "@include common-auth\n@include common-account\n@include common-session\n";
        if (ReadFileBytes(pam) != service)
            WriteFileBytes(pam, service);
        return true;
    }

    std::string Config() const {
        std::string c;
        c += "listen=NO\nlisten_ipv6=YES\nbackground=NO\n";
        c += "listen_port=" + std::to_string(m_port) + "\n";
        c += "anonymous_enable=YES\nno_anon_password=YES\nanon_root=" + Root() + "\n";
        c += "local_enable=YES\nwrite_enable=YES\nlocal_umask=022\nlocal_root=" + Root() + "\n";
        c += "chroot_local_user=YES\nallow_writeable_chroot=YES\n";
        c += "secure_chroot_dir=" + m_folder + "/empty\n";
        c += "pam_service_name=korvanel-ftp-test\ncheck_shell=NO\nuserlist_enable=NO\n";
        c += "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n";
        c += "connect_from_port_20=NO\npasv_enable=YES\nport_enable=YES\n";
        c += "xferlog_enable=NO\ndelay_failed_login=0\n";
        c += m_extraConfig;
        return c;
    }

    void Start() {
        const std::string config = m_folder + "/vsftpd.conf";
        m_pid = ::fork();
        if (m_pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(kProgram, kProgram, config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (m_pid < 0) {
            m_unusable = "cannot start vsftpd";
            return;
        }
        // Ready when it accepts a connection.
        for (int i = 0; i < 100; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(m_port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            ::close(fd);
            if (up)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_unusable = "vsftpd did not start";
    }

    void Stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

    std::string m_extraConfig;
    std::string m_unusable;
    std::string m_folder;
    int m_port = 0;
    pid_t m_pid = -1;
};

} // namespace korv::test
