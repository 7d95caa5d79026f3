#include "core/cloud/identity_backend.h"

using namespace Qt::StringLiterals;

namespace tavix::cloud {

CloudServiceException identityServiceError(const QString &restMessage) {
    // "NAME" or "NAME : explanation".
    const QString name = restMessage.section(u':', 0, 0).trimmed();
    static const std::pair<QString, QString> codes[] = {
        {u"EMAIL_EXISTS"_s, u"email-already-in-use"_s},
        {u"EMAIL_NOT_FOUND"_s, u"user-not-found"_s},
        {u"INVALID_PASSWORD"_s, u"wrong-password"_s},
        {u"INVALID_LOGIN_CREDENTIALS"_s, u"invalid-credential"_s},
        {u"INVALID_IDP_RESPONSE"_s, u"invalid-credential"_s},
        {u"INVALID_EMAIL"_s, u"invalid-email"_s},
        {u"MISSING_EMAIL"_s, u"missing-email"_s},
        {u"MISSING_PASSWORD"_s, u"missing-password"_s},
        {u"WEAK_PASSWORD"_s, u"weak-password"_s},
        {u"USER_DISABLED"_s, u"user-disabled"_s},
        {u"TOO_MANY_ATTEMPTS_TRY_LATER"_s, u"too-many-requests"_s},
        {u"OPERATION_NOT_ALLOWED"_s, u"operation-not-allowed"_s},
        {u"PASSWORD_LOGIN_DISABLED"_s, u"operation-not-allowed"_s},
        {u"ADMIN_ONLY_OPERATION"_s, u"admin-restricted-operation"_s},
        {u"CREDENTIAL_TOO_OLD_LOGIN_AGAIN"_s, u"requires-recent-login"_s},
        {u"TOKEN_EXPIRED"_s, u"user-token-expired"_s},
        {u"USER_NOT_FOUND"_s, u"user-token-expired"_s},
        {u"INVALID_ID_TOKEN"_s, u"invalid-user-token"_s},
        {u"INVALID_REFRESH_TOKEN"_s, u"invalid-user-token"_s},
        {u"FEDERATED_USER_ID_ALREADY_LINKED"_s, u"credential-already-in-use"_s},
        {u"CREDENTIAL_MISMATCH"_s, u"user-mismatch"_s},
        {u"USER_MISMATCH"_s, u"user-mismatch"_s},
        {u"PROVIDER_ALREADY_LINKED"_s, u"provider-already-linked"_s},
        {u"INVALID_OOB_CODE"_s, u"invalid-action-code"_s},
        {u"EXPIRED_OOB_CODE"_s, u"expired-action-code"_s},
        {u"QUOTA_EXCEEDED"_s, u"quota-exceeded"_s},
    };
    for (const auto &[known, code] : codes) {
        if (name == known) {
            return CloudServiceException(code, restMessage);
        }
    }
    return CloudServiceException(u"internal-error"_s, restMessage);
}

} // namespace tavix::cloud
