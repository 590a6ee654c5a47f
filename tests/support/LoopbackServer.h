/*
 * One background thread accepts connections on a kernel-chosen port, reads one request line and
 * answers with the body registered for its path; the constructor starts that thread and the
 * destructor stops and joins it. The body map is shared with the test thread under a mutex, and
 * the request count is atomic so either thread can read or reset it.
 */
#pragma once

// A web server on the loopback interface that answers every request with a short text and
// counts what it was asked, so that a test can tell whether anything reached the network.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tessaly::test {

class LoopbackServer {
public:
    LoopbackServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on the loopback interface");
        }
        // Port 0 was bound, so the kernel chose a free port, and getsockname reads it back for
        // Url.
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        // The server loop polls with a 50 ms timeout, so it sees this flag within about that long
        // and the join returns.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// An address on this server.
    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(path);
    }
    /// What it answers for a path ("fresh" for any other).
    void Serve(const QString& path, const QByteArray& body) {
        std::lock_guard<std::mutex> lock(mutex_);
        bodies_["/" + path.toStdString()] = body;
    }
    /// How many connections it has taken so far.
    int Requests() const { return requests_; }
    void ResetCount() { requests_ = 0; }

private:
    void Serve() {
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // A connection counts as a request even if it sends nothing.
            ++requests_;
            char request[4096] = {};
            pollfd readable{client, POLLIN, 0};
            // Waits up to two seconds for the request; if nothing arrives the buffer stays empty,
            // the path is empty, and the answer is "fresh".
            if (::poll(&readable, 1, 2000) > 0)
                (void)::recv(client, request, sizeof request - 1, 0);
            // "GET /path HTTP/1.1"
            const std::string line(request, strcspn(request, "\r\n"));
            const auto first = line.find(' ');
            // For "GET /doc HTTP/1.1" the path is the text between the first two spaces, "/doc",
            // which matches the key that Serve(path, body) stores as "/" + path.
            const std::string path =
                first == std::string::npos
                    ? std::string()
                    : line.substr(first + 1, line.find(' ', first + 1) - first - 1);
            QByteArray body("fresh");
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (const auto found = bodies_.find(path); found != bodies_.end())
                    body = found->second;
            }
            // An HTTP/1.0 reply with Content-Length, followed by closing the socket, ends each
            // exchange after one answer.
            const QByteArray answer =
                "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\n\r\n" + body;
            (void)::send(client, answer.constData(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, QByteArray> bodies_;
    std::thread thread_;
};

}  // namespace tessaly::test
