// A test suite that shares one vsftpd requiring TLS, with the certificates the test makes, across
// its tests; a test is skipped when openssl or the server is missing.
#pragma once

#include "TestCertificates.h"
#include "VsftpdServer.h"

#include <gtest/gtest.h>

namespace korv::test {

class TlsVsftpdSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_certificates = new TestCertificates();
        if (s_certificates->Made())
            s_server = new VsftpdServer(s_certificates->VsftpdConfig());
    }
    static void TearDownTestSuite() {
        delete s_server;
        delete s_certificates;
        s_server = nullptr;
        s_certificates = nullptr;
    }
    // A fixture that adds to this returns at once when IsSkipped().
    void SetUp() override {
        if (!s_certificates->Made())
            GTEST_SKIP() << "openssl could not make the test certificates";
        if (!s_server->Unusable().empty())
            GTEST_SKIP() << "No FTP server: " << s_server->Unusable();
    }

    static inline TestCertificates* s_certificates = nullptr;
    static inline VsftpdServer* s_server = nullptr;
};

} // namespace korv::test
