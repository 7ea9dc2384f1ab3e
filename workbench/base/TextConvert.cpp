/*
 * Converts between QString and UTF-8 with Qt's stateless converters, answering an empty result
 * rather than partial text when the converter reports an error.
 */
#include "TextConvert.h"

#include <QStringDecoder>
#include <QStringEncoder>

std::string Utf16ToUtf8(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) return {};
    return bytes.toStdString();
}

QString Utf8ToUtf16(const std::string& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) return {};
    return text;
}
