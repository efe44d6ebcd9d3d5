/*
 * Joins the callers' threads to the one worker thread that owns the sockets. Callers change the
 * welcome, the data message and the unsent list under `_lock`, then wake the worker where it has
 * something to do. Run keeps the TCPDataServerImp as a local, so the sockets live and die on the
 * worker; each round it prepares the poll set, waits, serves the clients and, if woken, takes the
 * command. What came of the attempt to listen travels once through the promise `_bound`, on which
 * the getters wait.
 */
#include "Tcp/TCPDataServer.h"

#include <exception>
#include <vector>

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
      _started(_bound.get_future().share())
{
    // Element 0 is the interval and element 1 the probe count, which AddProbe finds by that index.
    // Both must be there before the worker starts, since a client may be welcomed at once.
    _welcome.Add(scanInterval);
    _welcome.Add(std::uint32_t{0});
    _worker = std::make_unique<Plintho::Thread::CThread>(
        new xstl::mem_cmd_ref_t<void, TCPDataServer>(*this, &TCPDataServer::Run), true,
        Plintho::Thread::Priority::Normal);
    _worker->Activate();
}

// The command is set before the wake, so the woken worker finds it. Without the wake it could
// sleep on, as a wait with no deadline has no limit. Quit is final: Publish returns before it
// could put BroadcastCommand back.
TCPDataServer::~TCPDataServer()
{
    {
        Plintho::Sync::CLock lock(_lock);
        _command = QuitCommand;
    }
    _events.Wake();
    _worker->WaitForCompletion();
}

// Count, id and name change under one lock, so no welcome is encoded with a count that disagrees
// with its list. Two probes make 2 + 2 * 2 = 6 elements. The worker is not woken: clients already
// connected see the probe when they next ask.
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
        // Publishing ids 1, 2, 1 before the worker comes leaves 2, 1, the second 1 with its newer
        // value.
        data.Add(units);
        // A value the worker has not sent yet gives way to its input's new one.
        std::erase_if(_unsent,
                      [id](const CMessage& unsent) { return unsent.UnsignedGet(0) == static_cast<std::uint32_t>(id); });
        // Copied here first, because the next line moves `data` away. `_data` stays to answer
        // requests after the worker has emptied `_unsent`.
        _unsent.push_back(data);
        _data = std::move(data);
        _command = BroadcastCommand;
    }
    _events.Wake();
}

// Blocks until Run has set the promise; later calls return at once with the same result.
std::uint16_t TCPDataServer::PortGet() const
{
    return _started.get().port;
}

int TCPDataServer::ClientLimitGet() const
{
    return _started.get().clientLimit;
}

std::uint64_t TCPDataServer::DescriptorLimitGet() const
{
    return _started.get().descriptorLimit;
}

std::string TCPDataServer::FailureGet() const
{
    return _started.get().failure;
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
    // A promise takes one value only: a second set_value in the handler below would throw out of
    // the thread's body.
    bool told = false;
    try {
        TCPDataServerImp server(*this, _port, static_cast<std::size_t>(_clientLimit), _clientTimeout);
        _bound.set_value({server.PortGet(), static_cast<int>(server.ClientLimitGet()), server.DescriptorLimitGet(),
                          server.FailureGet()});
        told = true;
        Plintho::Debug::Output("TCP: Waiting for event.\n");
        for (;;) {
            server.Prepare(_events);
            _events.Wait(server.WaitMilliseconds());
            server.Service(_events);
            if (!_events.WokenGet()) continue;

            std::int32_t command;
            std::vector<CMessage> unsent;
            {
                Plintho::Sync::CLock lock(_lock);
                command = _command;
                // Swapped out under the lock and sent after it is released, so publishers do not
                // wait for sockets. A later wake may find the list empty when an earlier round
                // took its messages too.
                if (command == BroadcastCommand) unsent.swap(_unsent);
            }
            if (command == QuitCommand) {
                Plintho::Debug::Output("TCP: quit event received.\n");
                return;
            }
            if (command != BroadcastCommand) {
                Plintho::Debug::Output("\nERROR: Unrecognized Quorvane TCP data server opcode\n");
            } else if (!unsent.empty()) {
                std::string bytes;
                for (const CMessage& data : unsent)
                    bytes += data.Encode();
                server.Broadcast(bytes);
            }
        }
    } catch (const std::exception& e) {
        Plintho::Debug::Output("\nWarning: unexpected code path in Quorvane TCP data server.\n");
        Plintho::Debug::Output(std::string("TCP: ") + e.what() + "\n");
        // An exception before the promise was set still has to release those waiting in PortGet
        // and the other getters; they get port 0 and its text.
        if (!told) _bound.set_value({0, _clientLimit, 0, e.what()});
    }
}
