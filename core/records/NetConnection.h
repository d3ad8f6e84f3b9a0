#pragma once

#include <QMetaType>
#include <QString>

namespace tamberlode {

enum NetProtocol : qint32 { NetProtocolTcp = 0, NetProtocolUdp = 1 };
enum NetFamily : qint32 { NetFamilyIPv4 = 0, NetFamilyIPv6 = 1 };

enum TcpState : qint32 {
    TcpClosed = 0,
    TcpListen = 1,
    TcpSynSent = 2,
    TcpSynReceived = 3,
    TcpEstablished = 4,
    TcpFinWait1 = 5,
    TcpFinWait2 = 6,
    TcpCloseWait = 7,
    TcpClosing = 8,
    TcpLastAck = 9,
    TcpTimeWait = 10,
    TcpDeleteTcb = 11,
    TcpUnknown = 12,
};

// One TCP or UDP endpoint with its owning process.
struct NetConnection {
    qint32 protocol = NetProtocolTcp;
    qint32 family = NetFamilyIPv4;
    QString localAddress;
    quint16 localPort = 0;
    QString remoteAddress; // not meaningful for UDP endpoints and listening sockets
    quint16 remotePort = 0;
    qint32 state = TcpUnknown;
    quint32 pid = 0;
    QString processName;
    QString exePath;
    qint32 signatureStatus = 0; // SignatureStatus; 0 until a list fills it
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::NetConnection)
