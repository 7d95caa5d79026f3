#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

namespace tavix::legal {

// Gives every line of a TextEdit's document a fixed height in pixels (TextEdit has no line
// height of its own).
class TextLineHeight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(qreal pixels READ pixels WRITE setPixels NOTIFY changed)
public:
    using QObject::QObject;
    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    qreal pixels() const { return m_pixels; }
    void setPixels(qreal pixels);

Q_SIGNALS:
    void changed();

private:
    void apply();
    QPointer<QQuickTextDocument> m_document;
    qreal m_pixels = 0;
    bool m_applying = false;
};

} // namespace tavix::legal
