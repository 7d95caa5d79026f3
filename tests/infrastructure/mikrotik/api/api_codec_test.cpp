#include "infrastructure/mikrotik/api/api_codec.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tavix::mikrotik::api;
using namespace Qt::StringLiterals;

namespace {

struct LengthCase {
    qint64 length;
    const char *hex;
};
const LengthCase lengthCases[] = {
    {0, "00"},
    {1, "01"},
    {127, "7f"},
    {128, "8080"},
    {16383, "bfff"},
    {16384, "c04000"},
    {2097151, "dfffff"},
    {2097152, "e0200000"},
    {268435455, "efffffff"},
    {268435456, "f010000000"},
    {4294967295LL, "f0ffffffff"},
};

QByteArray fromHex(const char *hex) {
    return QByteArray::fromHex(hex);
}

// The decoder's output for a stream fed in the given pieces.
QList<QStringList> decodeInPieces(const QByteArray &stream, const QList<qsizetype> &cuts) {
    ApiSentenceDecoder decoder;
    QList<QStringList> out;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        out += decoder.add(stream.mid(from, cut - from));
        from = cut;
    }
    out += decoder.add(stream.mid(from));
    return out;
}

} // namespace

TEST(ApiCodec, EncodesEveryLengthClass) {
    for (const auto &c : lengthCases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(ApiCodec::encodeLength(c.length).toHex(), QByteArray(c.hex));
        const QByteArray prefix = fromHex(c.hex);
        EXPECT_EQ(ApiCodec::prefixSize(static_cast<quint8>(prefix[0])), prefix.size());
        EXPECT_EQ(ApiCodec::decodeLength(prefix, 0), static_cast<quint32>(c.length));
    }
    EXPECT_THROW(ApiCodec::encodeLength(-1), std::out_of_range);
    EXPECT_THROW(ApiCodec::encodeLength(4294967296LL), std::out_of_range);
    EXPECT_EQ(ApiCodec::encodeSentence({}).toHex(), QByteArray("00"));
    // Lengths count UTF-8 bytes, not characters.
    EXPECT_EQ(ApiCodec::encodeSentence({u"=comment=كرت"_s}),
              QByteArray("\x0F=comment=") + u"كرت"_s.toUtf8() + '\0');
    for (int control = 0xF1; control <= 0xFF; ++control) {
        try {
            ApiCodec::prefixSize(static_cast<quint8>(control));
            ADD_FAILURE() << control;
        } catch (const ApiFormatException &e) {
            EXPECT_EQ(e.message(), u"RouterOS API: control byte 0x"_s + QString::number(control, 16));
        }
    }
}

TEST(ApiCodec, AgreesWithAPublishedClientLibrary) {
    if (!QFile::exists(u"/usr/lib/python3/dist-packages/librouteros/protocol.py"_s)) {
        GTEST_SKIP() << "python3-librouteros is not installed (scripts/install-deps.sh installs it)";
    }
    // librouteros writes lengths up to 0xFFFFFFF; the five-byte form is checked above.
    QStringList lengths;
    for (const auto &c : lengthCases) {
        if (c.length < 268435456) {
            lengths << QString::number(c.length);
        }
    }
    for (qint64 around : {0x80LL, 0x4000LL, 0x200000LL, 0x10000000LL}) {
        lengths << QString::number(around - 2) << QString::number(around - 1);
        if (around < 0x10000000LL) {
            lengths << QString::number(around) << QString::number(around + 1);
        }
    }
    QProcess python;
    const QStringList arguments =
        QStringList{u"-c"_s, u"import sys\nfrom librouteros.protocol import Encoder\n"
                             u"for n in sys.argv[1:]: print(n, Encoder.encodeLength(int(n)).hex())"_s}
        << lengths;
    python.start(u"/usr/bin/python3"_s, arguments);
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), lengths.size());
    for (const QString &line : lines) {
        const QStringList fields = line.split(u' ');
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(QString::fromLatin1(ApiCodec::encodeLength(fields[0].toLongLong()).toHex()), fields[1]);
    }
}

TEST(ApiSentenceDecoder, DecodesTheSameWhereverTheStreamIsSplit) {
    const QList<QStringList> sentences = {
        {u"!re"_s, u"=name=كرت-1"_s, u"=comment="_s + QString(200, u'x'), u".tag=t1"_s},
        {},
        {u"!trap"_s, u"=message="_s + QString(20000, u'y'), u".tag=t2"_s},
        {u"!done"_s, u".tag=t1"_s},
    };
    QByteArray stream;
    for (const auto &words : sentences) {
        stream += ApiCodec::encodeSentence(words);
    }
    EXPECT_EQ(decodeInPieces(stream, {}), sentences);
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        ASSERT_EQ(decodeInPieces(stream, {cut}), sentences) << "split at " << cut;
    }
    QList<qsizetype> everyByte;
    for (qsizetype i = 1; i < stream.size(); ++i) {
        everyByte << i;
    }
    EXPECT_EQ(decodeInPieces(stream, everyByte), sentences);
}

TEST(ApiSentenceDecoder, GrowsCompactsAndToleratesBadText) {
    ApiSentenceDecoder decoder;
    const QByteArray big = ApiCodec::encodeSentence({QString(10000, u'a')});
    EXPECT_EQ(decoder.add(big), (QList<QStringList>{{QString(10000, u'a')}}));
    EXPECT_EQ(decoder.bufferSize(), 16384);
    // Many small sentences never grow the buffer further.
    for (int i = 0; i < 2000; ++i) {
        decoder.add(ApiCodec::encodeSentence({u"!done"_s}));
    }
    EXPECT_EQ(decoder.bufferSize(), 16384);

    const QByteArray badUtf8 = QByteArray("\x03\x61\xFF\x62") + '\0';
    EXPECT_EQ(decoder.add(badUtf8), (QList<QStringList>{{u"a\uFFFDb"_s}}));
    EXPECT_THROW(decoder.add(QByteArray("\xF1")), ApiFormatException);
}

TEST(ApiSentenceDecoder, RefusesWordsAndSentencesOverTheLimits) {
    // The largest word there may be still passes whole.
    ApiSentenceDecoder largest;
    const QByteArray biggest = QByteArray(ApiLimits::wordBytes, 'a');
    const auto out = largest.addSized(ApiCodec::encodeLength(biggest.size()) + biggest + '\0');
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].words.value(0).size(), ApiLimits::wordBytes);
    EXPECT_EQ(out[0].bytes, ApiLimits::wordBytes + 5);

    const QByteArray twelveMiB = ApiCodec::encodeLength(12 << 20) + QByteArray(12 << 20, 'b');
    QByteArray tinyWords;
    for (int i = 0; i <= ApiLimits::sentenceWords; ++i) {
        tinyWords += "\x01z";
    }
    struct Case {
        const char *name;
        QByteArray stream;
        const char *error;
    } cases[] = {
        // Refused from its prefix alone, before any of it arrives.
        {"a word one byte too long", ApiCodec::encodeLength(ApiLimits::wordBytes + 1),
         "RouterOS API: word of 16777217 bytes over the limit of 16777216"},
        {"three words of 12 MiB", twelveMiB + twelveMiB + ApiCodec::encodeLength(12 << 20),
         "RouterOS API: sentence over the limit of 33554432 bytes"},
        {"too many words", tinyWords, "RouterOS API: sentence over the limit of 10000 words"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ApiSentenceDecoder decoder;
        try {
            decoder.add(c.stream);
            ADD_FAILURE() << "accepted";
        } catch (const ApiFormatException &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.error));
        }
        EXPECT_LE(decoder.bufferSize(), 32 << 20);
    }
}

TEST(ApiSentence, ParsesReplies) {
    const auto re = ApiSentence::parse({u"!re"_s, u"=comment=a=b=c"_s, u"=flag"_s, u"=name=x"_s, u"=name=y"_s,
                                        u".tag=t1"_s, u".tag=t9"_s, u"odd"_s});
    EXPECT_EQ(re.reply, u"!re"_s);
    EXPECT_EQ(re.attributes.value(u"comment"_s), u"a=b=c"_s);
    EXPECT_TRUE(re.attributes.contains(u"flag"_s));
    EXPECT_EQ(re.attributes.value(u"flag"_s), u""_s);
    EXPECT_EQ(re.attributes.value(u"name"_s), u"y"_s);
    EXPECT_EQ(re.tag, u"t9"_s);
    EXPECT_EQ(re.otherWords, QStringList{u"odd"_s});
    EXPECT_EQ(re.message(), u"odd"_s);

    EXPECT_EQ(ApiSentence::parse({u"!fatal"_s, u"not"_s, u"logged in"_s}).message(), u"not logged in"_s);
    EXPECT_EQ(ApiSentence::parse({u"!trap"_s, u"=message=failure"_s, u"x"_s}).message(), u"failure"_s);
    const auto empty = ApiSentence::parse({});
    EXPECT_TRUE(empty.reply.isEmpty());
    EXPECT_EQ(empty.tag, std::nullopt);
}
