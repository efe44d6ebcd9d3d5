#include "Tcp/TCPDataServer.h"

#include <exception>

#include "Plintho/Debug.h"
#include "Plintho/Sync/Lock.h"
#include "Plintho/Thread/Thread.h"
#include "TCPDataServerImp.h"
#include "xstl/command.h"

using QuorvaneTCPDataServer::CMessage;
using QuorvaneTCPDataServer::TCPDataServerImp;

TCPDataServer::TCPDataServer(int port, double scanInterval, int clientLimit, std::chrono::milliseconds clientTimeout)
    : _port(port), _clientLimit(clientLimit < 1 ? ClientLimitDefault : clientLimit),
      _clientTimeout(clientTimeout.count() < 1 ? ClientTimeoutDefault : clientTimeout),
      _boundPort(_bound.get_future().share())
{
    _welcome.Add(scanInterval);
    _welcome.Add(std::uint32_t{0});
    _worker = std::make_unique<Plintho::Thread::CThread>(
        new xstl::mem_cmd_ref_t<void, TCPDataServer>(*this, &TCPDataServer::Run), true,
        Plintho::Thread::Priority::Normal);
    _worker->Activate();
}

TCPDataServer::~TCPDataServer()
{
    {
        Plintho::Sync::CLock lock(_lock);
        _command = QuitCommand;
    }
    _events.Wake();
    _worker->WaitForCompletion();
}

void TCPDataServer::AddProbe(int id, const std::string& name)
{
    Plintho::Sync::CLock lock(_lock);
    if (_command == QuitCommand) return;
    _welcome.Set(1, _welcome.UnsignedGet(1) + 1);
    _welcome.Add(static_cast<std::uint32_t>(id));
    _welcome.Add(name);
}

void TCPDataServer::Publish(int id, const std::string& text, double value, const std::string& units)
{
    {
        Plintho::Sync::CLock lock(_lock);
        if (_command == QuitCommand) return;
        CMessage data(CMessage::DataId);
        data.Add(static_cast<std::uint32_t>(id));
        data.Add(text);
        data.Add(value);
        data.Add(units);
        _data = std::move(data);
        _command = BroadcastCommand;
        ++_publishes;
    }
    _events.Wake();
}

std::uint16_t TCPDataServer::PortGet() const
{
    return _boundPort.get();
}

std::string TCPDataServer::WelcomeEncode() const
{
    Plintho::Sync::CLock lock(_lock);
    return _welcome.Encode();
}

std::string TCPDataServer::DataEncode() const
{
    Plintho::Sync::CLock lock(_lock);
    return _data.Encode();
}

void TCPDataServer::Run()
{
    Plintho::Debug::Output("TCP: Initializing tcp server.\n");
    std::uint64_t broadcast = 0;
    bool told = false;
    try {
        TCPDataServerImp server(*this, _port, static_cast<std::size_t>(_clientLimit), _clientTimeout);
        _bound.set_value(server.PortGet());
        told = true;
        Plintho::Debug::Output("TCP: Waiting for event.\n");
        for (;;) {
            server.Prepare(_events);
            _events.Wait(server.WaitMilliseconds());
            server.Service(_events);
            if (!_events.WokenGet()) continue;

            std::int32_t command;
            std::string bytes;
            bool fresh = false;
            {
                Plintho::Sync::CLock lock(_lock);
                command = _command;
                if (command == BroadcastCommand && _publishes != broadcast) {
                    bytes = _data.Encode();
                    broadcast = _publishes;
                    fresh = true;
                }
            }
            if (command == QuitCommand) {
                Plintho::Debug::Output("TCP: quit event received.\n");
                return;
            }
            if (command != BroadcastCommand) {
                Plintho::Debug::Output("\nERROR: Unrecognized Quorvane TCP data server opcode\n");
            } else if (fresh) {
                server.Broadcast(bytes);
            }
        }
    } catch (const std::exception& e) {
        Plintho::Debug::Output("\nWarning: unexpected code path in Quorvane TCP data server.\n");
        Plintho::Debug::Output(std::string("TCP: ") + e.what() + "\n");
        if (!told) _bound.set_value(0);
    }
}
