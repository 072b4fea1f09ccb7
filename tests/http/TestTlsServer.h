// An HTTPS server on 127.0.0.1 (ephemeral port) whose certificate is
// self-signed, so no system's CA store trusts it, on its own thread. It counts
// the connections that reach it and the TLS handshakes that complete: a
// client that checks certificates connects and then refuses the handshake.
#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "LoopbackListener.h"

class TestTlsServer {
public:
    TestTlsServer() : worker([this] { Serve(); }) {}
    ~TestTlsServer() {
        listener.Stop();
        worker.join();
    }
    TestTlsServer(const TestTlsServer&) = delete;
    TestTlsServer& operator=(const TestTlsServer&) = delete;

    int Port() const { return listener.Port(); }
    int Connections() const { return connections; }
    int Handshakes() const { return handshakes; }

private:
    // A fixed key and certificate for CN and IP 127.0.0.1, valid 2000 to 2125.
    static constexpr const char* Key = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQghfBS4hMS3s0JFgG5
JCHwX6ZdYqLiLUKFlPLGOJuJeBGhRANCAARFnDI3rsmONgPPnF9lZqtuGG9tt5xN
CN2FTtS7YBMHIeh7nUIJoz1dET0Mef1QCGIDkpZbepZTfjq+axT9X3xb
-----END PRIVATE KEY-----
)";
    static constexpr const char* Certificate = R"(-----BEGIN CERTIFICATE-----
MIIBTjCB9qADAgECAhRT0oy5pqASErqU1F5xH7OFtDCXNTAKBggqhkjOPQQDAjAU
MRIwEAYDVQQDDAkxMjcuMC4wLjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEyNTAxMDEw
MDAwMDBaMBQxEjAQBgNVBAMMCTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49
AwEHA0IABEWcMjeuyY42A8+cX2Vmq24Yb223nE0I3YVO1LtgEwch6HudQgmjPV0R
PQx5/VAIYgOSllt6llN+Or5rFP1ffFujJDAiMA8GA1UdEQQIMAaHBH8AAAEwDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiBWmBcTR0PZKMzd8WYhtwHq
/5tzrCyt7Xwew92aVxAEtAIgWHE7/r2RwoKLQXc9ehsBwM/UNLnQbJv6GW7zzgB7
9oE=
-----END CERTIFICATE-----
)";

    void Serve() {
        const QSslKey key{QByteArray(Key), QSsl::Ec};
        const QSslCertificate certificate{QByteArray(Certificate)};
        while (!listener.Stopped()) {
            const int fd = listener.Accept(0);
            if (fd < 0) continue;
            ++connections;
            QSslSocket tls; // takes the descriptor, and closes it
            tls.setSocketDescriptor(fd);
            tls.setPrivateKey(key);
            tls.setLocalCertificate(certificate);
            tls.startServerEncryption();
            if (!tls.waitForEncrypted(10000)) continue;
            ++handshakes;
            tls.write("HTTP/1.0 200 OK\r\nContent-Length: 7\r\n\r\ntrusted");
            tls.waitForBytesWritten(10000);
            tls.disconnectFromHost();
        }
    }

    LoopbackListener listener; // made before the worker starts, and gone after it
    std::atomic<int> connections{0}, handshakes{0};
    std::thread worker;
};
