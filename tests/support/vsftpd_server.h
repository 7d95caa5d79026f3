#pragma once

// Debian's vsftpd on 127.0.0.1 for tests of FTP clients: a free port, a generated configuration
// (passive ports on loopback, the protocol written to a log), and a throw-away local user that
// it creates and removes again, whose login folder (chrooted, seen as "/") is root().

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace tavix::test {

class VsftpdServer {
public:
    VsftpdServer()
        : VsftpdServer(QHostAddress(QHostAddress::LocalHost), 0) {}
    // On `address` and `port` (0: a free one), as a router's FTP service inside a test's network
    // namespace.
    VsftpdServer(const QHostAddress &address, quint16 port)
        : m_address(address) {
        m_dir.setAutoRemove(true);
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        QDir(m_dir.path()).mkpath(u"root"_qs);
        QDir(m_dir.path()).mkpath(u"empty"_qs);
        m_user = QStringLiteral("tvxftp%1").arg(QRandomGenerator::global()->bounded(1000000, 9999999));
        m_password = QStringLiteral("pw-%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
        if (!createUser()) {
            return;
        }
        m_userMade = true;
        run(u"chown"_qs, {m_user, root()});
        m_port = port != 0 ? port : freePort();
        const int pasv = 40000 + QRandomGenerator::global()->bounded(0, 500) * 40;
        writeConfig(pasv);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(u"/usr/sbin/vsftpd"_qs, {configPath()});
        m_ready = m_process.waitForStarted(5000) && waitForGreeting();
    }
    ~VsftpdServer() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
        if (m_userMade) {
            // Retried: another program may hold the password file's lock for a moment (6: gone).
            for (int i = 0, code = 1; i < 50 && code != 0 && code != 6; ++i) {
                code = run(u"userdel"_qs, {m_user});
            }
        }
    }
    VsftpdServer(const VsftpdServer &) = delete;
    VsftpdServer &operator=(const VsftpdServer &) = delete;

    bool ready() const { return m_ready; }
    quint16 port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // The user's login folder on disk.
    QString root() const { return m_dir.path() + u"/root"_qs; }
    QString path(const QString &relative) const { return root() + u'/' + relative; }

    // A folder the user may not write into (made by root, 0555).
    void makeReadOnlyFolder(const QString &relative) {
        QDir().mkpath(path(relative));
        ::chmod(QFile::encodeName(path(relative)).constData(), 0555);
    }
    // A folder of the user's, with any missing parents.
    void makeFolder(const QString &relative) {
        QString at = root();
        for (const QString &segment : relative.split(u'/', Qt::SkipEmptyParts)) {
            at += u'/' + segment;
            QDir().mkdir(at);
            run(u"chown"_qs, {m_user, at});
        }
    }
    void writeFile(const QString &relative, const QByteArray &bytes) {
        makeFolder(QFileInfo(relative).path() == u"."_qs ? QString() : QFileInfo(relative).path());
        QFile file(path(relative));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        file.close();
        run(u"chown"_qs, {m_user, path(relative)});
    }
    QByteArray readFile(const QString &relative) const {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file as a client downloads it (curl's own RETR).
    QByteArray fetch(const QString &relative) const {
        QProcess curl;
        curl.start(u"curl"_qs, {u"-sS"_qs, u"--user"_qs, m_user + u':' + m_password,
                                QStringLiteral("ftp://127.0.0.1:%1/%2").arg(m_port).arg(relative)});
        curl.waitForFinished(10000);
        return curl.readAllStandardOutput();
    }

    // The protocol log: every command the clients sent, in order, without the password.
    QStringList commands() const {
        QStringList out;
        static const QRegularExpression command(uR"re(FTP command: Client "[^"]*", "(.*)"$)re"_qs);
            for (const QString &line : logLines()) {
            if (const auto match = command.match(line); match.hasMatch()) {
                out << match.captured(1);
            }
        }
        return out;
    }
    // Control connections opened so far (the fixture's own readiness probe not counted).
    int connections() const {
        int n = 0;
        for (const QString &line : logLines()) {
            n += line.contains(u"CONNECT: Client"_qs) ? 1 : 0;
        }
        return n - m_probes;
    }
    QString log() const { return logLines().join(u'\n'); }
    void clearLog() {
        QFile(logPath()).resize(0);
        m_probes = 0;
    }

private:
    static quint16 freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }
    static int run(const QString &program, const QStringList &arguments, const QByteArray &input = {}) {
        QProcess process;
        process.start(program, arguments);
        if (!input.isEmpty()) {
            process.write(input);
        }
        process.closeWriteChannel();
        process.waitForFinished(10000);
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    bool createUser() {
        // Retried while another program holds the password file's lock (9: the name is taken).
        int code = 1;
        for (int i = 0; i < 50 && code != 0 && code != 9; ++i) {
            code = run(u"useradd"_qs, {u"-M"_qs, u"-d"_qs, root(), u"-s"_qs, u"/bin/sh"_qs, m_user});
        }
        if (code != 0) {
            return false;
        }
        for (int i = 0; i < 50; ++i) {
            if (run(u"chpasswd"_qs, {}, (m_user + u':' + m_password + u'\n').toUtf8()) == 0) {
                return true;
            }
        }
        return false;
    }
    QString configPath() const { return m_dir.path() + u"/vsftpd.conf"_qs; }
    QString logPath() const { return m_dir.path() + u"/vsftpd.log"_qs; }
    QStringList logLines() const {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    void writeConfig(int pasv) {
        const QString text =
            QStringLiteral(
                "listen=YES\nlisten_ipv6=NO\nlisten_address=%7\nlisten_port=%1\nbackground=NO\n"
                "anonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
                "chroot_local_user=YES\nallow_writeable_chroot=YES\nlocal_root=%2\n"
                "pasv_enable=YES\npasv_address=%7\npasv_min_port=%3\npasv_max_port=%4\n"
                "connect_from_port_20=NO\nsecure_chroot_dir=%5\nxferlog_enable=YES\n"
                "vsftpd_log_file=%6\nlog_ftp_protocol=YES\nseccomp_sandbox=NO\n"
                "pam_service_name=vsftpd\ndelay_failed_login=0\nidle_session_timeout=60\n"
                "data_connection_timeout=30\n")
                .arg(m_port)
                .arg(root())
                .arg(pasv)
                .arg(pasv + 39)
                .arg(m_dir.path() + u"/empty"_qs)
                .arg(logPath())
                .arg(m_address.toString());
        QFile file(configPath());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
    }
    // Connects until vsftpd greets (it listens a moment after it starts).
    bool waitForGreeting() {
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket socket;
            socket.connectToHost(m_address, m_port);
            if (socket.waitForConnected(200)) {
                ++m_probes;
                const bool greeted = socket.waitForReadyRead(2000) && socket.readAll().startsWith("220");
                socket.disconnectFromHost();
                if (greeted) {
                    return true;
                }
            }
        }
        return false;
    }

    QHostAddress m_address;
    QTemporaryDir m_dir{QDir::tempPath() + u"/vsftpd-XXXXXX"_qs};
    QString m_user;
    QString m_password;
    bool m_userMade = false;
    quint16 m_port = 0;
    QProcess m_process;
    bool m_ready = false;
    int m_probes = 0;
};

} // namespace tavix::test
