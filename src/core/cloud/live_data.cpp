#include "core/cloud/live_data.h"

namespace tavix::cloud {

namespace {

// Text with its length in front, so that no text can pass for a neighbour's part.
QString sized(const QString &text) {
    return QString::number(text.size()) + QLatin1Char(':') + text;
}

QString render(const DocumentValue &value) {
    switch (value.type()) {
    case DocumentValue::Type::Null:
        return QStringLiteral("n");
    case DocumentValue::Type::Boolean:
        return value.boolean() ? QStringLiteral("b1") : QStringLiteral("b0");
    case DocumentValue::Type::Integer:
        return QStringLiteral("i") + QString::number(value.integer()) + QLatin1Char(';');
    case DocumentValue::Type::Double:
        return QStringLiteral("d") + QString::number(value.real(), 'g', 17) + QLatin1Char(';');
    case DocumentValue::Type::Timestamp:
        return QStringLiteral("t%1.%2;").arg(value.timestamp().seconds).arg(value.timestamp().nanos);
    case DocumentValue::Type::String:
        return QStringLiteral("s") + sized(value.string());
    case DocumentValue::Type::Bytes:
        return QStringLiteral("y") + sized(QString::fromLatin1(value.bytes().toBase64()));
    case DocumentValue::Type::Reference:
        return QStringLiteral("r") + sized(value.reference());
    case DocumentValue::Type::GeoPoint:
        return QStringLiteral("g%1,%2;").arg(QString::number(value.geoPoint().latitude, 'g', 17),
                                             QString::number(value.geoPoint().longitude, 'g', 17));
    case DocumentValue::Type::Array: {
        QString out = QStringLiteral("a[");
        for (const DocumentValue &element : value.array()) {
            out += render(element);
        }
        return out + QLatin1Char(']');
    }
    case DocumentValue::Type::Map: {
        QString out = QStringLiteral("m{");
        const DocumentFields &fields = value.map();
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            out += sized(it.key()) + render(it.value());
        }
        return out + QLatin1Char('}');
    }
    }
    return {};
}

} // namespace

QString documentSignature(const DocumentSnapshot &snapshot) {
    return snapshot.exists ? QStringLiteral("true|") + render(DocumentValue(snapshot.fields))
                           : QStringLiteral("false|n");
}

QString querySignature(const QList<DocumentSnapshot> &documents) {
    QStringList parts;
    for (const DocumentSnapshot &document : documents) {
        parts << sized(document.path) + render(DocumentValue(document.fields));
    }
    return parts.join(QStringLiteral("||"));
}

LiveRefresh &LiveRefresh::instance() {
    static LiveRefresh refresh;
    return refresh;
}

void LiveRefresh::fire() {
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT refreshed(); }, Qt::QueuedConnection);
}

} // namespace tavix::cloud
