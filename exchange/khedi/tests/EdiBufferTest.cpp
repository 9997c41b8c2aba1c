// Texts narrowed to the file's code page, eight units at a time where they
// all keep their values, one at a time elsewhere.
#include "exchange/khedi/edi/EdiBuffer.h"

#include "core/base/Codepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kh::khedi {
namespace {

// The bytes and the separator finding against the code page's own
// conversion, wherever the separator or a character beyond Latin-1 falls:
// in a block of eight, in the units after the last block, or in a block the
// fast way cannot take.
TEST(EdiBuffer, NarrowingFindsTheSeparatorWhereverItFalls)
{
    struct Case { const char16_t* text; bool separator; };
    const Case cases[] = {
        {u"", false},
        {u"Äpfel Elstar Klasse 1", false},
        {u"Bananen; lose", true},                   // in the first block
        {u"Bananen lose;", true},                   // after the last block
        {u"Bananen € lose", false},                 // a block narrowed one unit at a time
        {u"Bananen €; lose", true},                 // ... holding the separator
        {u"Kiste 12 x 1 kg € Aktion;", true},
        {u"Ölfrüchte ÿ und ß, gemischt", false},
        {u";", true},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        char out[64];
        bool found = !c.separator;
        const char* end = toAnsiAtFinding(text, out, ';', found);
        EXPECT_EQ(QByteArray(out, end - out), kh::toAnsi(text)) << text.toStdString();
        EXPECT_EQ(found, c.separator) << text.toStdString();
        char plain[64];
        EXPECT_EQ(QByteArray(plain, toAnsiAt(text, plain) - plain), kh::toAnsi(text)) << text.toStdString();
    }
}

// Every length up to three blocks, the separator or a character beyond
// Latin-1 at every place, the block after the last full one included (taken
// from the text's end, over units already narrowed): the bytes written
// within the text's length, the finding where the separator is.
TEST(EdiBuffer, NarrowingEveryLengthAndPlace)
{
    for (int n = 1; n <= 24; ++n)
        for (int at = 0; at < n; ++at)
            for (const char16_t c : {u';', u'€', u'ä'}) {
                QString text(n, QLatin1Char('a'));
                text[at] = QChar(c);
                char out[40];
                std::memset(out, '#', sizeof out);
                bool found = false;
                const char* end = toAnsiAtFinding(text, out, ';', found);
                ASSERT_EQ(QByteArray(out, end - out), kh::toAnsi(text)) << n << " " << at;
                ASSERT_EQ(found, c == u';') << n << " " << at;
                ASSERT_EQ(out[n], '#') << n << " " << at;
                char plain[40];
                std::memset(plain, '#', sizeof plain);
                ASSERT_EQ(QByteArray(plain, toAnsiAt(text, plain) - plain), kh::toAnsi(text)) << n << " " << at;
                ASSERT_EQ(plain[n], '#') << n << " " << at;
            }
}

// The short copies and fills touch exactly their n bytes: a fixed field's
// neighbours stay as they are.
TEST(EdiBuffer, ShortCopiesAndFillsKeepToTheirBytes)
{
    const std::string source = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH";
    for (qsizetype n = 0; n <= 40; ++n) {
        std::string copied(64, '#'), filled(64, '#');
        copyBytes(copied.data() + 8, source.data(), n);
        fillBytes(filled.data() + 8, '0', n);
        ASSERT_EQ(copied, std::string(8, '#') + source.substr(0, size_t(n)) + std::string(size_t(56 - n), '#')) << n;
        ASSERT_EQ(filled, std::string(8, '#') + std::string(size_t(n), '0') + std::string(size_t(56 - n), '#')) << n;
    }
}

} // namespace
} // namespace kh::khedi
