/*
 * Swaps the converter's global services for recorders before each test and clears them afterwards,
 * so that a test can drive the rules code without windows and then check what it reported. SetUp
 * makes the scratch directories and installs the hooks; boxes, questions and messages fill up
 * while the code under test runs, and answer decides what a question returns. A test writes its
 * source file and settings first, runs the converter, then reads files and recorders back.
 */
#pragma once
// What the converter's tests share: the services replaced by recorders (error
// boxes, questions, message boxes, a protocol file), a scratch directory with
// the program, target and Damo directories, and GDI files written by hand.

#include "accounting/ledgerconv/rules/Protocol.h"
#include "accounting/ledgerconv/rules/Settings.h"
#include "accounting/ledgerconv/rules/Utils.h"

#include "core/base/Codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

struct RecordedBox
{
    // SetUp fills these by position, so their order has to match its push_back. goOn holds the
    // closing sentence of the box, not a flag.
    QString module, routine, message, goOn;
};
struct RecordedMessage
{
    QString caption, text;
};

class LedgerconvFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace kh::ledgerconv;
        ASSERT_TRUE(tmp.isValid());
        for (const char* d : {"prog", "ziel", "damo"})
            QDir(tmp.path()).mkpath(QString::fromLatin1(d));
        protocol = std::make_unique<TProtocol>(tmp.filePath("protokoll.log"), false);
        services().protocol = protocol.get();
        services().errorBox = [this](const QString& m, const QString& r, const QString& msg, const QString& g) {
            boxes.push_back({m, r, msg, g});
        };
        services().ask = [this](const QString&, const QString& q) {
            questions << q;
            return answer;
        };
        services().message = [this](const QString& c, const QString& t, MessageIcon) { messages.push_back({c, t}); };
    }
    void TearDown() override
    {
        // The hooks capture this fixture and the protocol pointer refers to its member, so both
        // have to go before the fixture does.
        kh::ledgerconv::services() = {};
    }

    QString prog() const { return tmp.filePath("prog") + QLatin1Char('/'); }
    QString dest() const { return tmp.filePath("ziel") + QLatin1Char('/'); }
    QString damo() const { return tmp.filePath("damo") + QLatin1Char('/'); }
    QString source() const { return tmp.filePath("GDIFIBU2.STD"); }

    // A GDI file: lines joined with CR LF, Windows-1252 (or bytes given as they are).
    void writeSource(const QStringList& lines, kh::Codepage cp = kh::Codepage::Windows1252) const
    {
        // join() sets CR LF only between lines; the one added here ends the last line.
        writeBytes(source(), kh::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), cp));
    }
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // A failed ASSERT leaves only this helper; the calling test runs on, though marked as
        // failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readBytes(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
    QStringList protocolLines() const
    {
        // A log ending in CR LF makes split() yield an empty last element, which stays in the
        // result as an empty string.
        QStringList out;
        for (const QString& l : kh::fromAnsi(readBytes(tmp.filePath("protokoll.log"))).split(QStringLiteral("\r\n")))
            out << l.mid(l.indexOf(QStringLiteral(" - ")) + 3);
        return out;
    }
    // The run's parameters for the scratch directories.
    kh::ledgerconv::TConvertInfo info(const char* batch = "0107") const
    {
        kh::ledgerconv::TConvertInfo i;
        i.SourceFile = source();
        i.DestPath = dest();
        i.StartupInfo.DamoPath = damo();
        i.UserTag = QStringLiteral("A");
        i.BeraterID = QStringLiteral("1234");
        i.MandantenID = QStringLiteral("42");
        i.AbrechnungsID = QString::fromLatin1(batch);
        // The last two characters of the batch: "0107" gives "07".
        i.Abrechnungsjahr = i.AbrechnungsID.right(2);
        i.Waehrung = QStringLiteral("1");
        i.Sachkontenlaenge = QStringLiteral("4");
        i.Konversionsart = QStringLiteral("KNE");
        return i;
    }
    // Names in the target directory.
    QStringList destFiles() const { return QDir(dest()).entryList(QDir::Files, QDir::Name); }

    // Declared before protocol and so destroyed after it: the log object is gone before its
    // directory is removed.
    QTemporaryDir tmp;
    std::unique_ptr<kh::ledgerconv::TProtocol> protocol;
    std::vector<RecordedBox> boxes;
    QStringList questions;
    std::vector<RecordedMessage> messages;
    bool answer = true;
};
