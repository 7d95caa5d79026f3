// Remote access over the RouterOS API: what the router shows of itself to the outside, the
// preparation of the encrypted API service with its own restricted user, and the MAC address of
// the computer that runs the application.

#include "core/ids/secure_random.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/router_text.h"

#include <chrono>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::api {

namespace {

// Reports and prepares remote access to a router over the RouterOS API. getRemoteAccess gathers IP
// Cloud, resource, address, service and user rows; each read is guarded, so one failure leaves
// only its own fields at their defaults. enableRemoteAccess runs a fixed sequence: it enables IP
// Cloud DDNS, finds or creates and signs a certificate, opens api-ssl with it, closes plain api
// only when the client uses TLS, and finds or creates a restricted group and user. Messages are
// collected in a shared RemoteAccessSetup, and each step's failure becomes a warning instead of
// aborting. adminMacAddress maps this client's own API sessions through the ARP table to a MAC
// address.
const QString certificatePath = u"/certificate"_s;
const QString servicePath = u"/ip/service"_s;
const QString remoteName = u"tavix-api"_s;
// Every right the application uses over remote access and nothing more; RouterOS versions that
// do not know rest-api get the list without it.
const QStringList limitedPolicies{u"read,write,api,rest-api,policy,test"_s, u"read,write,api,policy,test"_s};
// 15 checks, 2 seconds apart, give signing about 30 seconds plus print time before
// remoteAccessCertificate gives up.
constexpr int signatureLooks = 15;
constexpr std::chrono::seconds signaturePause{2};

// Thrown by remoteAccessGroup when the router refuses every policy list in limitedPolicies, so no
// user is created.
const QString limitedGroupText = QStringLiteral(
    "تعذّر إنشاء مجموعة صلاحيات محدودة — لم يُنشأ المستخدم حتى لا يحصل على صلاحيات كاملة (full). أنشئ على الراوتر "
    "مجموعة tavix-api بالصلاحيات read, write, api, policy, test ثم أعد المحاولة");

// Turns a captured exception into the text used in warnings. Every step failure in
// enableRemoteAccess goes through it.
QString userText(std::exception_ptr error) {
    return routerErrorText(error);
}

} // namespace

// Looks up one item's .id by exact name under path. A missing row and an empty .id both throw
// MikroTikException with code 404, and label names the kind of item in the message.
QCoro::Task<QString> RouterOsApiClient::idIn(QString path, QString name, QString label) {
    const std::optional<TextRow> row = co_await findByName(path, name, u".id,name"_s);
    const QString id = row ? row->value(u".id"_s) : QString();
    if (id.isEmpty()) {
        throw MikroTikException(label + u" \""_s + name + u"\" غير موجود على الراوتر"_s, 404);
    }
    co_return id;
}

// Builds ten characters from a 56-symbol alphabet (24 lower-case, 24 upper-case, 8 digits), each
// picked by ids::secureIndex over the alphabet size. That gives 56^10, about 3×10^17, possible
// passwords.
QString RouterOsApiClient::remoteAccessPassword() {
    // Letters and digits that read unambiguously: no l, o, I, O, 0 or 1.
    static const QString alphabet = u"abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"_s;
    QString password;
    password.reserve(10);
    for (int i = 0; i < 10; ++i) {
        password += alphabet.at(ids::secureIndex(int(alphabet.size())));
    }
    return password;
}

QCoro::Task<RemoteAccessStatus> RouterOsApiClient::getRemoteAccess() {
    RemoteAccessStatus status;
    // Each read stands alone: a failed one leaves its fields at their defaults.
    auto firstRow = [this](QString path) -> QCoro::Task<TextRow> {
        try {
            const QList<TextRow> rows = co_await print(path);
            if (!rows.isEmpty()) {
                TextRow row = rows.first();
                co_return row;
            }
        } catch (const MikroTikException &) {
        }
        co_return TextRow{};
    };
    const TextRow cloud = co_await firstRow(u"/ip/cloud"_s);
    status.dnsName = cloud.value(u"dns-name"_s);
    status.publicAddress = cloud.value(u"public-address"_s);
    const TextRow resource = co_await firstRow(u"/system/resource"_s);
    status.version = resource.value(u"version"_s);
    status.architecture = resource.value(u"architecture-name"_s);

    try {
        const QList<TextRow> addresses = co_await print(u"/ip/address"_s, u"address"_s);
        for (const TextRow &row : addresses) {
            if (const QString address = row.value(u"address"_s).section(u'/', 0, 0); !address.isEmpty()) {
                status.routerAddresses << address;
            }
        }
    } catch (const MikroTikException &) {
        status.routerAddresses.clear();
    }

    try {
        const QList<TextRow> services = co_await print(servicePath, u"name,disabled,port,certificate"_s);
        for (const TextRow &row : services) {
            // Anything other than the literal "true" counts as enabled, including an empty or
            // missing disabled value.
            const bool enabled = row.value(u"disabled"_s) != u"true"_s;
            if (row.value(u"name"_s) == u"api-ssl"_s) {
                status.apiSslEnabled = enabled;
                bool ok = false;
                const int port = row.value(u"port"_s).toInt(&ok);
                // A missing or non-numeric port falls back to 8729.
                status.apiSslPort = ok ? port : 8729;
            } else if (row.value(u"name"_s) == u"api"_s) {
                status.apiEnabled = enabled;
            }
        }
    } catch (const MikroTikException &) {
        // A failed service read reports both services closed and the default port 8729.
        status.apiSslEnabled = false;
        status.apiEnabled = false;
        status.apiSslPort = 8729;
    }

    try {
        const QList<TextRow> users = co_await print(u"/user"_s, u"name,group"_s);
        for (const TextRow &row : users) {
            // Any user whose name starts with tavix qualifies. If several do, the last one listed
            // is reported.
            if (row.value(u"name"_s).startsWith(u"tavix"_s)) {
                status.apiUser = row.value(u"name"_s);
            }
        }
    } catch (const MikroTikException &) {
        status.apiUser.clear();
    }
    co_return status;
}

// Reuses the first certificate whose name starts with tavix. Otherwise it adds a 2048-bit
// certificate named tavix-api, valid for 3650 days, signs it, and polls until a fingerprint
// appears. Progress messages are appended to setup->done, which is why the setup is passed as a
// shared pointer.
QCoro::Task<QString> RouterOsApiClient::remoteAccessCertificate(std::shared_ptr<RemoteAccessSetup> setup) {
    const QList<TextRow> certificates = co_await print(certificatePath, u".id,name"_s);
    for (const TextRow &row : certificates) {
        if (row.value(u"name"_s).startsWith(u"tavix"_s)) {
            const QString name = row.value(u"name"_s);
            setup->done << u"استُخدمت شهادة موجودة: "_s + name;
            co_return name;
        }
    }
    const QStringList add{certificatePath + u"/add"_s, u"=name="_s + remoteName, u"=common-name="_s + remoteName,
                          u"=key-size=2048"_s, u"=days-valid=3650"_s};
    co_await run(add);
    const QString id = co_await idIn(certificatePath, remoteName, u"الشهادة"_s);
    const QStringList sign{certificatePath + u"/sign"_s, u"=.id="_s + id};
    // Signing runs with RunMode::heavyWrite. The loop below then confirms completion by looking
    // for a non-empty fingerprint on the named certificate.
    co_await run(sign, RunMode::heavyWrite);
    // Signing a 2048-bit key takes a while on small routers.
    for (int look = 0; look < signatureLooks; ++look) {
        co_await settings().clock->sleep(signaturePause);
        const QList<TextRow> rows = co_await print(certificatePath, u"name,fingerprint"_s);
        for (const TextRow &row : rows) {
            if (row.value(u"name"_s) == remoteName && !row.value(u"fingerprint"_s).isEmpty()) {
                setup->done << u"أُنشئت شهادة "_s + remoteName;
                co_return remoteName;
            }
        }
    }
    // Reached after all 15 checks without a fingerprint. enableRemoteAccess turns this into a
    // certificate warning and then leaves api-ssl alone.
    throw MikroTikException(u"لم يكتمل توقيع الشهادة في الوقت المتوقع — أعد المحاولة بعد دقيقة"_s);
}

// Returns tavix-api at once if a group of that name exists, whatever its policy. Otherwise it
// tries each policy list in order and returns at the first that the router accepts.
QCoro::Task<QString> RouterOsApiClient::remoteAccessGroup() {
    const QList<TextRow> groups = co_await print(u"/user/group"_s, u".id,name"_s);
    for (const TextRow &row : groups) {
        if (row.value(u"name"_s) == remoteName) {
            co_return remoteName;
        }
    }
    for (const QString &policy : limitedPolicies) {
        bool refused = false;
        try {
            const QStringList add{u"/user/group/add"_s, u"=name="_s + remoteName, u"=policy="_s + policy,
                                  u"=comment=Tavix Pro remote API"_s};
            co_await run(add);
        } catch (const RouterConnectException &) {
            throw;
        } catch (const MikroTikException &e) {
            // A MikroTikException without a code is rethrown. Only one that carries a code counts
            // as the router refusing this policy, for example rest-api being unknown, and moves on
            // to the shorter list.
            if (!e.code()) {
                throw;
            }
            refused = true;
        }
        if (!refused) {
            co_return remoteName;
        }
    }
    // A remote user with full rights could do anything to the router: rather no user at all.
    throw MikroTikException(limitedGroupText);
}

QCoro::Task<RemoteAccessSetup> RouterOsApiClient::enableRemoteAccess(bool rotatePassword, QString apiUser) {
    // Shared so that remoteAccessCertificate appends to the same done and warnings the caller
    // returns.
    auto setup = std::make_shared<RemoteAccessSetup>();
    // Reused by every step: each catch stores the exception, the warning is written after the
    // handler, and failure is reset so the next step starts clear.
    std::exception_ptr failure;

    try {
        const QStringList command{u"/ip/cloud/set"_s, u"=ddns-enabled=yes"_s};
        co_await run(command);
        setup->done << u"فُعّل IP Cloud (اسم ثابت)"_s;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setup->warnings << u"IP Cloud: "_s + userText(failure);
        failure = nullptr;
    }

    QString certificate;
    try {
        certificate = co_await remoteAccessCertificate(setup);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setup->warnings << u"الشهادة: "_s + userText(failure);
        failure = nullptr;
    }

    // remoteAccessCertificate returns a non-empty name or throws, so an empty certificate here
    // means that step failed. In that case api-ssl is left untouched.
    if (certificate.isEmpty()) {
        setup->warnings << u"لم تُفتح api-ssl بلا شهادة — ولن نفتح api غير المشفّر بدلاً منها"_s;
    } else {
        try {
            const QString id = co_await idIn(servicePath, u"api-ssl"_s, u"خدمة api-ssl"_s);
            const QStringList command{servicePath + u"/set"_s, u"=.id="_s + id, u"=disabled=no"_s, u"=port=8729"_s,
                                      u"=certificate="_s + certificate};
            co_await run(command);
            setup->done << u"فُتحت خدمة api-ssl على 8729"_s;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            setup->warnings << u"api-ssl: "_s + userText(failure);
            failure = nullptr;
        }
    }

    // settings().tls decides whether plain api may be closed: with TLS, this client's session does
    // not run over it.
    if (settings().tls) {
        try {
            const QString id = co_await idIn(servicePath, u"api"_s, u"خدمة api"_s);
            const QStringList command{servicePath + u"/set"_s, u"=.id="_s + id, u"=disabled=yes"_s};
            co_await run(command);
            setup->done << u"أُغلقت خدمة api غير المشفّرة"_s;
        } catch (...) {
            // The plain service stays as it was; nothing depends on closing it.
        }
    } else {
        // Closing it would cut this client's own connection.
        setup->warnings
            << u"خدمة api غير المشفّرة (8728) ما زالت مفتوحة لأن اتصالك الحالي يمرّ عبرها — بدّل إعدادات الاتصال إلى api-ssl ثم أغلقها"_s;
    }

    // Holds a password only when this run created the user or rotated its password. It stays empty
    // for an existing user when rotation was not requested.
    QString password;
    try {
        // The group is resolved first, so a refused restricted group stops the step before any
        // user is created or changed.
        const QString group = co_await remoteAccessGroup();
        const QList<TextRow> users = co_await print(u"/user"_s, u".id,name"_s);
        std::optional<QString> userId;
        for (const TextRow &row : users) {
            if (row.value(u"name"_s) == apiUser) {
                userId = row.value(u".id"_s);
                break;
            }
        }
        if (!userId) {
            const QString fresh = remoteAccessPassword();
            const QStringList command{u"/user/add"_s, u"=name="_s + apiUser, u"=password="_s + fresh,
                                      u"=group="_s + group, u"=comment=Tavix Pro remote"_s};
            co_await run(command);
            password = fresh;
            setup->done << u"أُنشئ مستخدم "_s + apiUser + u" (صلاحيات API فقط)"_s;
        } else if (rotatePassword) {
            const QString fresh = remoteAccessPassword();
            const QStringList command{u"/user/set"_s, u"=.id="_s + *userId, u"=password="_s + fresh,
                                      u"=group="_s + group, u"=disabled=no"_s};
            co_await run(command);
            password = fresh;
            setup->done << u"جُدّدت كلمة مرور "_s + apiUser;
        } else {
            const QStringList command{u"/user/set"_s, u"=.id="_s + *userId, u"=group="_s + group, u"=disabled=no"_s};
            co_await run(command);
            setup->done << u"المستخدم "_s + apiUser + u" موجود — كلمة مروره لم تتغير"_s;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setup->warnings << u"مستخدم API: "_s + userText(failure);
        // Ensures that no password is reported when the user step failed.
        password.clear();
        failure = nullptr;
    }

    // Status is read again after all changes, so it shows what took effect, including the NAT
    // check below.
    setup->status = co_await getRemoteAccess();
    if (setup->status.behindNat()) {
        setup->warnings << u"الراوتر خلف NAT: العنوان العام ليس عليه، فلن يصله اتصال من الخارج رغم هذا الإعداد"_s;
    }
    // apiUser and password are filled together, and only when a password was set during this run.
    if (!password.isEmpty()) {
        setup->apiUser = apiUser;
        setup->password = password;
    }
    RemoteAccessSetup result = *setup;
    co_return result;
}

// Active sessions of the configured user over api give client addresses, and the ARP table maps
// the latest of them to a MAC. The result is std::nullopt when no session or ARP entry matches.
QCoro::Task<std::optional<QString>> RouterOsApiClient::adminMacAddress() {
    const QList<TextRow> sessions = co_await print(u"/user/active"_s, u"address,name,via"_s);
    QStringList addresses;
    for (const TextRow &row : sessions) {
        if (row.value(u"name"_s) == settings().user && row.value(u"via"_s) == u"api"_s) {
            addresses << row.value(u"address"_s);
        }
    }
    // The most recent login comes last.
    for (auto it = addresses.crbegin(); it != addresses.crend(); ++it) {
        // Empty addresses are skipped. The first ARP row with a non-empty MAC ends the search.
        if (it->isEmpty()) {
            continue;
        }
        const QStringList query{u"?address="_s + *it};
        const QList<TextRow> arp = co_await print(u"/ip/arp"_s, u"address,mac-address"_s, query);
        for (const TextRow &row : arp) {
            if (const QString mac = row.value(u"mac-address"_s); !mac.isEmpty()) {
                std::optional<QString> found = mac;
                co_return found;
            }
        }
    }
    co_return std::nullopt;
}

} // namespace tavix::mikrotik::api
