#include "core/cloud/cloud_services.h"

#include "core/cloud/local_cloud_database.h"
#include "core/cloud/auth_service.h"
#include "core/cloud/firestore_rest_store.h"
#include "core/cloud/local_identity.h"
#include "core/cloud/rest_identity.h"
#include "core/cloud/sqlite_document_store.h"
#include "core/db/app_database.h"
#include "core/security/secret_store.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"

#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

const QString projectSetting = u"TAVIX_CLOUD_PROJECT_ID"_s;
const QString keySetting = u"TAVIX_CLOUD_API_KEY"_s;

QCoro::Task<std::shared_ptr<db::Database>> openLocalDatabase(QPointer<state::ProviderContainer> container) {
    if (!container) {
        throw StateError(u"انتهى عمل التطبيق"_s);
    }
    // The local back end's file lies beside the application's database, once that is open.
    co_await container->future(db::appDatabaseProvider);
    if (!container) {
        throw StateError(u"انتهى عمل التطبيق"_s);
    }
    co_return co_await container->future(localCloudDatabaseProvider);
}

class LocalCloudApp final : public CloudApp {
public:
    std::shared_ptr<IdentityBackend> createIdentity(state::Ref &ref) const override {
        QPointer<state::ProviderContainer> container(&ref.container());
        return std::make_shared<LocalIdentity>([container] { return openLocalDatabase(container); },
                                               ref.watch(security::secretStoreProvider),
                                               ref.watch(appClockProvider));
    }
    std::shared_ptr<DocumentStore> createDocumentStore(state::Ref &ref) const override {
        return ref.watch(localDocumentStoreProvider);
    }
    bool onThisMachine() const override { return true; }
};

// The cloud project's own services.
class ProjectCloudApp final : public CloudApp {
public:
    explicit ProjectCloudApp(CloudProject project) : m_project(std::move(project)) {}
    std::shared_ptr<IdentityBackend> createIdentity(state::Ref &ref) const override {
        return std::make_shared<RestIdentity>(RestIdentityEndpoints::publicService(m_project.apiKey),
                                              ref.watch(security::secretStoreProvider), ref.watch(appClockProvider));
    }
    std::shared_ptr<DocumentStore> createDocumentStore(state::Ref &ref) const override {
        return std::make_shared<FirestoreRestStore>(QUrl(u"https://firestore.googleapis.com/v1"_s), m_project.projectId,
                                                    std::dynamic_pointer_cast<IdTokenSource>(ref.watch(authServiceProvider)));
    }

private:
    CloudProject m_project;
};

} // namespace

CloudChoice chooseCloud(const QString &projectId, const QString &apiKey) {
    const bool hasProject = !projectId.trimmed().isEmpty();
    const bool hasKey = !apiKey.trimmed().isEmpty();
    if (!hasProject && !hasKey) {
        return {};
    }
    if (!hasKey) {
        return {std::nullopt, u"إعداد السحابة ناقص: "_s + projectSetting + u" مضبوط في إعدادات البناء و"_s + keySetting +
                                  u" غير مضبوط — اضبط الاثنين معاً أو اترك الاثنين فارغين للعمل محلياً"_s};
    }
    if (!hasProject) {
        return {std::nullopt, u"إعداد السحابة ناقص: "_s + keySetting + u" مضبوط في إعدادات البناء و"_s + projectSetting +
                                  u" غير مضبوط — اضبط الاثنين معاً أو اترك الاثنين فارغين للعمل محلياً"_s};
    }
    // Project ids: 6 to 30 lower-case letters, digits and hyphens, starting with a letter and
    // not ending with a hyphen.
    static const QRegularExpression projectPattern(u"^[a-z][a-z0-9-]{4,28}[a-z0-9]$"_s);
    if (!projectPattern.match(projectId).hasMatch()) {
        return {std::nullopt, u"قيمة "_s + projectSetting +
                                  u" في إعدادات البناء ليست معرّف مشروع صالحاً (6 إلى 30 حرفاً لاتينياً صغيراً أو رقماً أو شرطة، يبدأ بحرف)"_s};
    }
    // Web API keys: 39 characters, "AIza" and 35 letters, digits, "-" or "_".
    static const QRegularExpression keyPattern(u"^AIza[0-9A-Za-z_-]{35}$"_s);
    if (!keyPattern.match(apiKey).hasMatch()) {
        return {std::nullopt, u"قيمة "_s + keySetting +
                                  u" في إعدادات البناء ليست مفتاح واجهة صالحاً (39 حرفاً تبدأ بـ AIza)"_s};
    }
    return {CloudProject{projectId, apiKey}, std::nullopt};
}

CloudBootstrap::Initializer cloudInitializer(QString projectId, QString apiKey) {
    return [projectId, apiKey]() -> QCoro::Task<void> {
        const CloudChoice choice = chooseCloud(projectId, apiKey);
        if (choice.error) {
            throw AppException(*choice.error);
        }
        if (choice.project) {
            CloudBootstrap::setApp(std::make_shared<ProjectCloudApp>(*choice.project));
        } else {
            CloudBootstrap::setApp(std::make_shared<LocalCloudApp>());
        }
        co_return;
    };
}

void useBuildCloudSettings() {
    CloudBootstrap::setInitializer(
        cloudInitializer(QString::fromUtf8(TAVIX_CLOUD_PROJECT_ID), QString::fromUtf8(TAVIX_CLOUD_API_KEY)));
}

} // namespace tavix::cloud
