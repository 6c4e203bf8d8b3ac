#include "SupportServers.h"

#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Ends the servers after the last test, while the application object still lives.
class ServersEnvironment : public ::testing::Environment {
public:
    void TearDown() override { delete servers; }
    SupportServers* servers = nullptr;
};

ServersEnvironment* environment() {
    static ServersEnvironment* env =
        static_cast<ServersEnvironment*>(::testing::AddGlobalTestEnvironment(new ServersEnvironment));
    return env;
}

// Registered before the tests run, so that its TearDown is called.
const bool registered = (environment(), true);

} // namespace

SupportServers& SupportServers::instance() {
    ServersEnvironment* env = environment();
    if (!env->servers)
        env->servers = new SupportServers;
    return *env->servers;
}

SupportServers::SupportServers() : process_(std::make_unique<QProcess>()) {
    process_->setProgram(QStringLiteral(GROCELLE_PYTHON));
    process_->setArguments({QStringLiteral(SUPPORT_SERVERS_SCRIPT), root_.path()});
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start();
    if (!process_->waitForStarted(10000)) {
        error_ = process_->errorString();
        return;
    }
    while (!process_->canReadLine() && process_->waitForReadyRead(15000)) {
    }
    const QStringList words = QString::fromLatin1(process_->readLine()).split(QLatin1Char(' '));
    if (words.size() != 6) {
        error_ = QStringLiteral("The servers did not start");
        return;
    }
    ftpPort_ = words.at(1).toUShort();
    slowPort_ = words.at(3).toUShort();
    httpPort_ = words.at(5).trimmed().toUShort();
}

SupportServers::~SupportServers() {
    // The script ends when its input closes.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QString SupportServers::freshFolder(const QString& name, bool slow, const QString& user) {
    QDir(root_.path()).mkpath(name);
    return QStringLiteral("ftp://%1:secret@127.0.0.1:%2/%3/")
        .arg(user)
        .arg(slow ? slowPort_ : ftpPort_)
        .arg(name);
}

QString SupportServers::folderOnDisk(const QString& name) const {
    return QDir(root_.path()).filePath(name);
}

QString SupportServers::confirmingNotify() const {
    return QStringLiteral("http://127.0.0.1:%1/ok/").arg(httpPort_);
}

QString SupportServers::slowNotify() const {
    return QStringLiteral("http://127.0.0.1:%1/slow/").arg(httpPort_);
}

QString SupportServers::otherNameNotify() const {
    return QStringLiteral("http://127.0.0.1:%1/other/").arg(httpPort_);
}

QString SupportServers::failingNotify() const {
    return QStringLiteral("http://127.0.0.1:%1/fail/").arg(httpPort_);
}

quint16 SupportServers::closedPort() {
    // A port the system hands out and takes back at once: free, and nothing listens there.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}
