// The event stream of an emulator's control link, as the emulator sends it: the input goes out
// on a loopback connection that the client opened, and the client reads it as error events,
// acknowledgements and others until the emulator's close, with the reassembly, the length
// bound and the error texts on the way.
#include "transport/emulator/EmulatorClient.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

// One listener on 127.0.0.1 for the whole run.
int Listener(int& port)
{
    static int s_port = 0;
    static const int s_fd = [] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        s_port = ntohs(a.sin_port);
        listen(fd, 4);
        return fd;
    }();
    port = s_port;
    return s_fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int port = 0;
    const int listener = Listener(port);
    if (listener < 0) return 0;
    size = std::min<size_t>(size, 200000);
    CAtZuDataIfaceClient client(CSockAddr("127.0.0.1", port), ~0ULL);
    if (!client.OpenControl(0, client.GetAddress())) return 0;
    const int peer = accept(listener, nullptr, nullptr);
    if (peer < 0) return 0;
    char greeting[7];
    (void)!recv(peer, greeting, sizeof greeting, MSG_WAITALL);
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(peer, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    close(peer);
    // Every call reads at least one event or ends at the close.
    for (int i = 0; i < 100000 && client.Control.IsOpen(); ++i) {
        CString text;
        client.ReportErrors(&text, FALSE, nullptr);
        int32_t index = -1;
        int64_t count = 0;
        CAtZuEvent* event = new CAtZuEvent;
        if (client.Control.ReceiveEvent(*event, 0, nullptr, CAtZuEvent::etDataAck, FALSE))
            (void)client.HandleDataAck(*event, &index, &count);
        delete event;
    }
    return 0;
}
