#pragma once

// A simulated MikroTik router for tests and development: it speaks the RouterOS API over TCP
// and TLS on 127.0.0.1 (login with the legacy MD5 challenge too, tags, !re/!done/!trap/!fatal,
// queries with ? words, .proplist), keeps its menus in memory, and can be told to delay, drop,
// trap or stall a command. It is a peer for tests only and never part of the application.

#include "loopback_service.h"
#include "infrastructure/mikrotik/router_values.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace tavix::routersim {

using mikrotik::TextRow;

// What the router does with a command that a rule matches.
struct Behaviour {
    enum class Action {
        answer, // answer normally (after the delay)
        trap,   // !trap with message and category, then !done
        fatal,  // !fatal with message, then close the connection
        drop,   // close the connection without an answer
        stall,  // never answer
        raw,    // write these bytes instead of an answer
        hold,   // carry the command out but hold its answer (see holdUntil)
    };
    Action action = Action::answer;
    std::chrono::milliseconds delay{0};
    QString message;
    QString category;
    QByteArray bytes;
    int times = -1; // how many commands it applies to; -1 for all
    int skip = 0;   // how many matching commands pass untouched before it applies
    QString word;   // when set, it applies only to commands with exactly this word
    int holdCount = 0;

    static Behaviour answerAfter(std::chrono::milliseconds delay);
    static Behaviour trapWith(QString message, QString category = QString());
    static Behaviour fatalWith(QString message);
    static Behaviour dropConnection();
    static Behaviour stallForever();
    static Behaviour rawBytes(QByteArray bytes);
    // Answers are held until `count` commands are waiting; then the oldest is answered (on the
    // next turn of the event loop), so a client that keeps `count` requests going sees one answer
    // for every new request. Once the rule has run out (limit), everything held is answered.
    static Behaviour holdUntil(int count);
    Behaviour once() const { return limit(1); }
    Behaviour limit(int commands) const;
    Behaviour afterFirst(int commands) const;
    Behaviour withWord(QString word) const;
};

// How the router answers "/system/device-mode/update" (RouterOS 7.13+), which turns features
// back on only after a press on the device's button. The flags requested come on at the print
// that confirms them; until then the update's answer is held, as a real router holds it.
struct DeviceModeScript {
    // The print, counted from the update, at which the press happened; 0: never.
    int confirmAfterPolls = 0;
    // The update is refused at once with this text (a !trap).
    QString refusal;
    // The held answer of the update becomes this refusal at the print numbered lateRefusalAfterPolls.
    QString lateRefusal;
    int lateRefusalAfterPolls = 1;
    // The update is answered at once (its flags still wait for the press).
    bool answerAtOnce = false;
};

class RouterSim : public QObject {
    Q_OBJECT
public:
    // The sentences a command handler returns to answer later, through answerHeld().
    static inline const QString heldWord = QStringLiteral("!held");
    static QList<QStringList> held() { return {{heldWord}}; }
    static bool isHeld(const QList<QStringList> &reply) { return reply.size() == 1 && reply.first() == QStringList{heldWord}; }

    // The refusal to remove a hotspot user profile that users still have.
    static inline const QString profileInUseMessage = QStringLiteral("failure: profile is in use by some users");

    explicit RouterSim(QObject *parent = nullptr);
    ~RouterSim() override;

    // Listens on 127.0.0.1 (port 0: any free port). Returns false when the port is taken.
    bool listen(quint16 port = 0) { return m_service.listen(port); }
    // Listens on another address of this host, as a router at that address (a test's network
    // namespace gives it one).
    bool listenOn(const QHostAddress &address, quint16 port) { return m_service.listenOn(address, port); }
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port = 0) {
        return m_service.listenTls(certificate, key, port);
    }
    quint16 port() const { return m_service.port(); }
    quint16 tlsPort() const { return m_service.tlsPort(); }

    // Router users that may log in over the API.
    void setLogin(const QString &user, const QString &password);
    void addLogin(const QString &user, const QString &password);
    // Answer the first /login with a challenge (RouterOS before 6.43).
    void setLegacyLogin(bool legacy) { m_legacyLogin = legacy; }

    // The menus, by path ("/ip/hotspot/user"): rows of attributes, each with its ".id".
    QList<TextRow> &menu(const QString &path);
    // Adds a row with a fresh ".id" and returns that id.
    QString addRow(const QString &path, TextRow row);
    // Loads identity, logins and menus from a JSON seed (see main.cpp); false when malformed.
    bool loadSeed(const QByteArray &json, QString *error = nullptr);

    // Carries out a command that the menus' print, add, set and remove do not ("/file/read",
    // "/system/reboot"): it gets the command's attribute and query words and returns the reply
    // sentences. A later handler for the same command replaces the earlier one.
    using CommandHandler = std::function<QList<QStringList>(const TextRow &attributes, const QStringList &queries)>;
    void onCommand(const QString &command, CommandHandler handler);

    // The device mode's answers; the row itself is the menu "/system/device-mode".
    DeviceModeScript &deviceModeScript() { return m_deviceMode; }
    // The updates received and the prints since the last one.
    int deviceModeUpdates() const { return m_deviceModeUpdates; }
    // How a transport answers a held command later; answerHeld() gives every waiting one its
    // sentences (those of a connection gone are dropped).
    using HeldAnswer = std::function<void(const QList<QStringList> &sentences)>;
    void holdAnswer(QObject *connection, HeldAnswer answer) { m_heldAnswers.append({connection, std::move(answer)}); }
    void answerHeld(const QList<QStringList> &sentences);
    // The held commands whose connection is still open.
    int heldAnswers() const;

    // Commands whose path equals `command` (or every command for "*") get this behaviour.
    void script(const QString &command, Behaviour behaviour);
    void clearScripts() { m_rules.clear(); }

    // Every sentence received, in order, on every connection.
    const QList<QStringList> &received() const { return m_received; }
    // The received sentences that are this command, in order.
    QList<QStringList> received(const QString &command) const;
    // Commands received and not answered yet (on connections still open).
    int inFlight() const { return m_inFlight; }
    int maxInFlight() const { return m_maxInFlight; }
    // For each received sentence (as in received()): the commands in flight once it arrived.
    const QList<int> &inFlightSeen() const { return m_inFlightSeen; }
    // Answers every held command now.
    void releaseHeld();
    // Forgets the received sentences (a long-running router would keep them all).
    void clearReceived();
    int connectionCount() const { return m_service.connectionCount(); }
    int openConnections() const { return m_service.openConnections(); }
    // Closes every open connection at once.
    void dropAll() { m_service.dropAll(); }

    // Runs one command on the router's menus as a logged-in API connection would, without the
    // scripted behaviours; the answer's sentences (!re rows, then !done or !trap). The REST side
    // (rest_server.h) serves the same state through this.
    QList<QStringList> execute(const QStringList &words);
    // Whether the user may log in with this password.
    bool acceptsLogin(const QString &user, const QString &password) const;
    // Whether the menu exists; singletons (/system/resource, ...) answer with one object over REST.
    bool hasMenu(const QString &path) const { return m_menus.contains(path); }
    static bool isSingletonMenu(const QString &path);

Q_SIGNALS:
    void sentenceReceived(const QStringList &words);

private:
    class Session;
    friend class Session;

    // The menus and commands of the system, network and firewall operations (router_sim_commands.cpp).
    void installSystemMenus();
    // The words of the answer to one command; each inner list is one sentence.
    QList<QStringList> answer(Session &session, const QStringList &words);
    QList<QStringList> login(Session &session, const TextRow &attributes);
    QList<QStringList> menuCommand(const QString &menu, const QString &verb, const TextRow &attributes,
                                   const QStringList &queries);
    Behaviour *ruleFor(const QStringList &words);
    void hold(Session &session, QList<QStringList> reply, std::optional<QString> tag, bool releaseAll,
              int count);
    void releaseOldest();

    QHash<QString, QString> m_logins;
    bool m_legacyLogin = false;
    QMap<QString, QList<TextRow>> m_menus;
    // How many rows of a menu carry each name, for the duplicate check of add; a menu's count is
    // dropped whenever the menu is handed out for changes and built again when next needed.
    QHash<QString, QHash<QString, int>> m_nameCounts;
    QHash<QString, int> &nameCounts(const QString &menu);
    int m_nextId = 1;
    QList<std::pair<QString, Behaviour>> m_rules;
    QHash<QString, CommandHandler> m_handlers;
    QList<QStringList> m_received;
    QList<int> m_inFlightSeen;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    struct Held {
        QPointer<Session> session;
        QList<QStringList> reply;
        std::optional<QString> tag;
    };
    QList<Held> m_held;
    DeviceModeScript m_deviceMode;
    int m_deviceModeUpdates = 0;
    std::optional<QStringList> m_deviceModePending; // flags of the update that waits for the press
    int m_deviceModePolls = 0;                      // prints since that update
    QList<std::pair<QPointer<QObject>, HeldAnswer>> m_heldAnswers;
    // Last, so that it closes before the state its sessions touch goes.
    LoopbackService m_service;
};

// Whether a row matches RouterOS API query words ("?name=value", "?name", "?-name", "?<a=1",
// "?>a=1", "?#|&!." operations; what is left on the stack is joined with and).
bool matchesQuery(const TextRow &row, const QStringList &queries);

} // namespace tavix::routersim
