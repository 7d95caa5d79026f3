#include "core/ids/secure_random.h"

#include "core/utils/app_exception.h"

#include <openssl/rand.h>

using namespace Qt::StringLiterals;

namespace tavix::ids {

int secureIndex(int bound) {
    if (bound < 1 || bound > 256) {
        throw ArgumentError(u"حد العدد العشوائي خارج المدى المسموح"_s);
    }
    // Bytes at or above the largest multiple of `bound` are drawn again, so every index is
    // equally likely.
    const int limit = 256 - 256 % bound;
    // Drawn in blocks: one call per character would cost more than the codes of a large batch.
    thread_local unsigned char block[256];
    thread_local int used = int(sizeof block);
    for (;;) {
        if (used == int(sizeof block)) {
            if (RAND_bytes(block, int(sizeof block)) != 1) {
                throw StateError(u"تعذّر الحصول على أرقام عشوائية آمنة من النظام"_s);
            }
            used = 0;
        }
        const int byte = block[used];
        block[used++] = 0; // a drawn byte is not kept around
        if (byte < limit) {
            return byte % bound;
        }
    }
}

QByteArray secureBytes(int count) {
    if (count < 0) {
        throw ArgumentError(u"عدد البايتات العشوائية سالب"_s);
    }
    QByteArray bytes(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1) {
        throw StateError(u"تعذّر الحصول على أرقام عشوائية آمنة من النظام"_s);
    }
    return bytes;
}

} // namespace tavix::ids
