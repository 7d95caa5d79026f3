#include "core/cloud/account.h"

using namespace Qt::StringLiterals;

namespace tavix::cloud {

bool buildIsGuest(state::Ref &ref) {
    const std::optional<AccountProfile> &profile = ref.watch(myProfileProvider);
    return profile && profile->guest;
}

bool blockGuest(state::ProviderContainer &container) {
    if (!container.read(isGuestProvider)) {
        return false;
    }
    if (const std::function<void()> &prompt = container.read(guestUpgradePromptProvider)) {
        prompt();
    }
    return true;
}

QString friendlyError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AccountException &e) {
        return e.message();
    } catch (const TimeoutError &) {
        return u"انتهت مهلة الاتصال — تحقق من الإنترنت ثم أعد المحاولة"_s;
    } catch (const NetworkError &) {
        return u"لا يوجد اتصال بالإنترنت"_s;
    } catch (...) {
    }
    const QString text = describeException(error);
    if (text.contains(u"network"_s) || text.contains(u"Network"_s)) {
        return u"لا يوجد اتصال بالإنترنت"_s;
    }
    return u"حدث خطأ غير متوقع: "_s + text;
}

} // namespace tavix::cloud
