// Certificates the TLS tests make with openssl: a test CA and a server certificate it signed,
// naming "localhost" and 127.0.0.1 (not ::1), and the vsftpd settings that serve it with TLS
// required on logins and data connections and session reuse on the data connections.
#pragma once

#include "VsftpdServer.h"

#include <cstdlib>
#include <string>

namespace korv::test {

class TestCertificates {
public:
    TestCertificates() {
        std::string pattern = "/tmp/korv-tls-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        WriteFileBytes(m_folder + "/ext.cnf",
                       "basicConstraints=CA:FALSE\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n");
        const std::string script =
            "(cd '" + m_folder +
            "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
            "-subj '/CN=Korvanel Test CA' && openssl req -newkey rsa:2048 -nodes -keyout server.key "
            "-out server.csr -subj '/CN=localhost/O=Korvanel Tests' && openssl x509 -req -in server.csr -CA "
            "ca.pem "
            "-CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile ext.cnf && "
            "openssl x509 -in server.pem -noout -fingerprint -sha256 > fingerprint) >/dev/null 2>&1";
        m_made = std::system(script.c_str()) == 0;
    }
    ~TestCertificates() {
        if (!m_folder.empty())
            (void)std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    bool Made() const { return m_made; }
    std::string Path(const char* name) const { return m_folder + "/" + name; }
    // What openssl itself says the server certificate's SHA-256 fingerprint is ("AB:CD:...").
    std::string OpenSslFingerprint() const {
        std::string line = ReadFileBytes(Path("fingerprint"));
        const size_t equals = line.find('=');
        line = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    }

    // vsftpd's lines for FTP over TLS with this certificate.
    std::string VsftpdConfig() const {
        return "ssl_enable=YES\nrsa_cert_file=" + Path("server.pem") +
               "\nrsa_private_key_file=" + Path("server.key") +
               "\nssl_ciphers=HIGH\nrequire_ssl_reuse=YES\nforce_local_logins_ssl=YES\n"
               "force_local_data_ssl=YES\nallow_anon_ssl=YES\n";
    }

private:
    std::string m_folder;
    bool m_made = false;
};

} // namespace korv::test
