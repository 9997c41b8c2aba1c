#pragma once
// Databases for the takeover and collective-invoice tests: the document and
// master tables of the structure file, the booking, numbering and position
// procedures registered, tax keys 1 (7 %) and 2 (19 %), currency 1, deposit
// type 3, main article A1, and helpers that write headers and lines as the
// entry forms would have stored them.

#include "documentflow/DocumentMoves.h"
#include "documents/tests/OptionString.h"

#include "core/app/Prompts.h"
#include "core/testsupport/DbTest.h"

#include <QQueue>
#include <QStringList>
#include <QVariantMap>

namespace kh::test {

// Keeps every text shown; questions take the scripted answers in order,
// then Yes.
class FlowPrompts : public kh::Prompts
{
public:
    int show(kh::PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        if (!(buttons & kh::PromptYes))
            return kh::PromptOk;
        if (!answers.isEmpty())
            return answers.dequeue() ? kh::PromptYes : kh::PromptNo;
        return kh::PromptYes;
    }
    QStringList texts;
    QQueue<bool> answers;
};

class FlowDbTest : public DbEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An option string with the given options on.
    static QString options(std::initializer_list<int> on) { return optionString(on); }
    kh::DocumentFlowServices services();

    // A stored header; returns BE_LFDNR. Gross 107.00 of net 100.00 at 7 %
    // unless values say otherwise; values override any column.
    qint64 header(const QString& richtung, const QString& art, qint64 nummer, qint64 adresse, const QDate& datum,
                  const QVariantMap& values = {});
    // A stored line of the document; returns BP_LFDNUMMER. Kind A lines are
    // of article A1 at 2.50 per colli (1 kg each), stock-effective; kind P
    // lines of deposit type 3 at 1.50; values override any column.
    qint64 line(const QString& richtung, const QString& art, qint64 nummer, const QString& posart, double kolli,
                int posnr, const QVariantMap& values = {});
    // A customer with billing cycle and the two deposit/print flags.
    void customer(qint64 nummer, int zyklus, bool pfandrechnung = false, bool sammelDruck = false);
    void numberRange(const QString& typ, const QString& art, qint64 lfd, qint64 bis = 0);

    double number(const QString& sql, const QVariantList& params = {});
    QString text(const QString& sql, const QVariantList& params = {});
    double stock() { return number(QStringLiteral("SELECT COALESCE(SUM(AR_BESTAND), 0) FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A1'")); }

    FlowPrompts prompts;
    QString vkOptionen;
    QString ekOptionen;
    QString stOptionen;
    QDateTime jetzt{QDate(2024, 3, 20), QTime(10, 30)};
    QDate abgBis;
};

double toNumber(const QVariant& v);

} // namespace kh::test
