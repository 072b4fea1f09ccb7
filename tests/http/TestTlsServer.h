// An HTTPS server on 127.0.0.1 (ephemeral port) whose certificate is
// self-signed, so no system's CA store trusts it, on its own thread. It counts
// the connections that reach it and the TLS handshakes that complete: a
// client that checks certificates connects and then refuses the handshake.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <atomic>
#include <stdexcept>
#include <thread>

class TestTlsServer {
public:
    TestTlsServer() {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            listen(listener, 4) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
            pipe2(wake, O_CLOEXEC) != 0)
            throw std::runtime_error("test TLS server: cannot listen");
        port = ntohs(addr.sin_port);
        worker = std::thread([this] { Serve(); });
    }
    ~TestTlsServer() {
        char one = 1;
        (void)!write(wake[1], &one, 1);
        worker.join();
        close(listener);
        close(wake[0]);
        close(wake[1]);
    }
    TestTlsServer(const TestTlsServer&) = delete;
    TestTlsServer& operator=(const TestTlsServer&) = delete;

    int Port() const { return port; }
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

    bool Accepting() {
        pollfd fds[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
        while (poll(fds, 2, -1) < 0)
            if (errno != EINTR) return false;
        return !(fds[1].revents & POLLIN);
    }

    void Serve() {
        const QSslKey key{QByteArray(Key), QSsl::Ec};
        const QSslCertificate certificate{QByteArray(Certificate)};
        while (Accepting()) {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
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

    int listener = -1;
    int wake[2] = {-1, -1};
    int port = 0;
    std::atomic<int> connections{0}, handshakes{0};
    std::thread worker;
};
