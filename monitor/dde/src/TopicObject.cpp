/*
 * Answers the calls made on one bus object by checking them and passing them to the shared server.
 * handleMessage looks at message type, interface, member, signature and text length in that order.
 * False leaves the call to the bus library; true means that an error was sent here or that the
 * server was given the call. The kind set at construction decides between the server's interface
 * and the topic's, both here and in introspect.
 */
#include "TopicObject.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "Dde/DDEServer.h"
#include "Dde/DdeNames.h"
#include "DdeInterface.h"

namespace Orvik::Quorvane::Dde {

namespace {

// The <interface> element of `name` in the interface file.
QString InterfaceElement(const char* name)
{
    const QString xml = QString::fromUtf8(InterfaceXml);
    const qsizetype begin = xml.indexOf(QStringLiteral("<interface name=\"%1\"").arg(QLatin1String(name)));
    const QString end = QStringLiteral("</interface>");
    // A begin of -1 would make this search count from the end of the text, so both positions are
    // checked before anything is cut out.
    const qsizetype close = xml.indexOf(end, begin);
    if (begin < 0 || close < 0) return {};
    return xml.mid(begin, close + end.size() - begin) + QLatin1Char('\n');
}

} // namespace

QString CTopicObject::introspect(const QString&) const
{
    return InterfaceElement(_kind == Kind::Server ? ServerInterface : TopicInterface);
}

bool CTopicObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString interface = message.interface();
    const QString member = message.member();
    const bool server = _kind == Kind::Server;
    // D-Bus lets a caller leave the interface out; such a call is matched by its member alone.
    if (!interface.isEmpty() && interface != QLatin1String(server ? ServerInterface : TopicInterface)) return false;

    const bool known = server ? member == QLatin1String("Connect")
                              : (member == QLatin1String("Request") || member == QLatin1String("AdviseStart") ||
                                 member == QLatin1String("AdviseStop"));
    if (!known) return false;
    if (message.signature() != QLatin1String(server ? "s" : "ss")) {
        connection.send(
            message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Invalid arguments for %1").arg(member)));
        return true;
    }
    // An oversized text is refused without being repeated: the reply would
    // be as large as the call.
    for (const QVariant& argument : message.arguments()) {
        // size() counts UTF-16 units, not bytes, and a text of exactly ArgumentLimit passes.
        if (static_cast<std::size_t>(argument.toString().size()) > ArgumentLimit) {
            connection.send(message.createErrorReply(
                QDBusError::InvalidArgs,
                QStringLiteral("Texts given to %1 are at most %2 characters long").arg(member).arg(ArgumentLimit)));
            return true;
        }
    }
    const bool system = _kind == Kind::System;
    if (server) {
        _server.ConnectCall(message);
    } else if (member == QLatin1String("Request")) {
        _server.RequestCall(message, system);
    } else {
        _server.AdviseCall(message, system, member == QLatin1String("AdviseStart"));
    }
    return true;
}

} // namespace Orvik::Quorvane::Dde
