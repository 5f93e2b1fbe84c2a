#include "transport/sockets/SocketDefs.h"

#include "foundation/system/SystemErrors.h"

#include <cerrno>

namespace {
thread_local int32_t g_lastSocketError = 0;
}

int32_t ZuWSAGetLastError()
{
    return g_lastSocketError;
}

void ZuWSASetLastError(int32_t code)
{
    g_lastSocketError = code;
}

int32_t ZuWSASetLastErrorFromErrno()
{
    const int err = errno;
    // A non-blocking connect in progress is Winsock's would-block.
    g_lastSocketError = (err == EINPROGRESS) ? ZU_WSAEWOULDBLOCK : ZuSocketErrorFromErrno(err);
    return g_lastSocketError;
}

CString ZuSocketKeyText(const CSockAddr& local, const CSockAddr& remote)
{
    CString text = local.ToString(true);
    if (remote.GetFamily() != ZU_AF_UNSPEC) {
        text += " -> ";
        text += remote.ToString(true);
    }
    return text;
}

CString CIPSocketDefs::CParms::GetText() const
{
    return ZuSocketKeyText(Local, Remote);
}

CZuExceptionDV MakeSocketError(const CIPSocketDefs::CParms& key, const char* action, int32_t error)
{
    CString text;
    text.Format("failed to %s socket %s", action, static_cast<const char*>(key.GetText()));
    if (error != 0) {
        text += ", ";
        text += ZuGetSocketErrorText(error);
    }
    return CZuExceptionDV(nullptr, ZuErr::sendFailed, static_cast<const char*>(text));
}

CZuExceptionDV MakeSocketError(const CIPSocketDefs::CParms& key, const char* action)
{
    return MakeSocketError(key, action, ZuWSAGetLastError());
}
