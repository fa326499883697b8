// A session bus of the test's own, started with one of the tests' D-Bus
// services on it:
//   dbus-run-session --config-file=… -- SERVICE [OPTIONS]
// The bus has no service files, so nothing else can be started on it. The
// service prints "ready <bus address>" once it is on the bus and ends when
// its standard input closes; the bus ends with it.
#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

namespace wendlemark::test {

class PrivateSessionBus {
public:
    PrivateSessionBus(const QString& service, const QStringList& options) {
        const QString config = dir_.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                "busconfig.dtd\">\n<busconfig><type>session</type>"
                "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(dir_.path())
                .toUtf8());
        file.close();
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start(
            QStringLiteral("dbus-run-session"),
            QStringList{QStringLiteral("--config-file=") + config, QStringLiteral("--"), service} +
                options);
        QByteArray line;
        while (!line.endsWith('\n') && server_.waitForReadyRead(10000))
            line += server_.readLine();
        const QByteArray prefix = "ready ";
        if (!line.startsWith(prefix)) {
            ADD_FAILURE() << "the test service did not start: " << line.toStdString();
            return;
        }
        address_ = QString::fromUtf8(line.mid(prefix.size()).trimmed());
    }

    ~PrivateSessionBus() {
        for (const QString& name : connections_)
            QDBusConnection::disconnectFromBus(name);
        server_.closeWriteChannel();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished();
        }
    }

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // A new connection of its own, as another client of the bus would have.
    QDBusConnection connect() {
        static int counter = 0;
        const QString name = QStringLiteral("wendlemark-test-%1").arg(++counter);
        connections_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

    // A call on the test service's control object, over a connection of the
    // fixture's own; a failed call fails the test.
    QDBusMessage control(const QString& service, const QString& interface, const QString& method,
                         const QVariantList& arguments) {
        if (!controlBus_)
            controlBus_ = std::make_unique<QDBusConnection>(connect());
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, QStringLiteral("/test"), interface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = controlBus_->call(call);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
        return reply;
    }

private:
    QTemporaryDir dir_;
    QProcess server_;
    QString address_;
    QStringList connections_;
    std::unique_ptr<QDBusConnection> controlBus_;
};

}  // namespace wendlemark::test
