// What the live pane tests share: a chronyd on loopback in a private folder, and the run
// arguments of the example flowchart polling it.
#pragma once

#include "engine/core/Engine.h"
#include "tests/transport/LivePeers.h"

#include <fstream>
#include <string>

namespace panestest {

inline bool StartTestChronyd(CPeerProcess& chronyd, const std::string& dir, int port)
{
    std::ofstream(dir + "/chrony.conf") << "port " << port << "\nbindaddress 127.0.0.1\nallow 127.0.0.1\n"
                                        << "local stratum 8\ncmdport 0\npidfile " << dir << "/chronyd.pid\n"
                                        << "driftfile " << dir << "/chrony.drift\n";
    return chronyd.Start({"/usr/sbin/chronyd", "-d", "-x", "-f", dir + "/chrony.conf"}, dir + "/chronyd.log");
}

// The example run against 127.0.0.1 and the port, verbosity full, with the callbacks.
inline CZuEngine::CExecuteArgs ExampleRunArgs(CZuSDL& model, int port, CZuEngine::CPollCallback poll,
                                              CZuEngine::CEventCallback event, void* context)
{
    CZuEngine::CExecuteArgs args;
    args.model = &model;
    args.docPath = "NTP-Time-Poll.qdl";
    args.arguments.Add("127.0.0.1");
    args.arguments.Add(std::to_string(port).c_str());
    args.poll = poll;
    args.event = event;
    args.context = context;
    args.verbosity = 2;
    return args;
}

} // namespace panestest
