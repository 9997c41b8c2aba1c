#pragma once
// Starting values of new records of the central tables. Each routine writes
// fixed values into the current record of the dataset it is given (which the
// caller's new-record handler has put into insert state); none posts or checks.
// The routines with a location tag raise any error again as that tag followed
// by the error's message; the record keeps the fields set so far.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace kh::db { class DataSet; }

namespace kh {

// The values the routines take besides constants.
struct RecordDefaultsContext
{
    // PA_URSPRUNGSLAND as read from the parameters; "DE" before they are read.
    QString ursprungsland = QStringLiteral("DE");
    // Home currency as the master-data module holds it.
    double hauswaehrungFaktor = 1.95583;
    QString hauswaehrungSymbol = QString(QChar(0x20AC));
    // PA_GELDKONTO as read from the parameters.
    QString geldkonto;
    // Login name of the user.
    QString benutzer;
    // Stock sign of a line from its key fields (the document rules' GB_SETLAGERFAKTOR).
    // Without one, BP_LAGFAKT is left as the line carries it.
    std::function<int(kh::db::DataSet& line)> lagerFaktor;
    // Today and now; invalid values mean the clock's.
    QDate heute;
    QDateTime jetzt;

    QDate today() const { return heute.isValid() ? heute : QDate::currentDate(); }
    QDateTime now() const { return jetzt.isValid() ? jetzt : QDateTime::currentDateTime(); }
};

void GB_INITBELEG(kh::db::DataSet& kopf, const RecordDefaultsContext& ctx);
void GB_INITBELEGZUSATZ(kh::db::DataSet& zusatz);
void GB_INITBELEGPOS(kh::db::DataSet& position, const RecordDefaultsContext& ctx);
void GB_INITBELEGPOSNULL(kh::db::DataSet& position);
void GB_INITARTIKEL(kh::db::DataSet& artikel);
void GB_INITHAUPTARTIKEL(kh::db::DataSet& hauptartikel, const RecordDefaultsContext& ctx);
void GB_INITKUNDEN(kh::db::DataSet& kunde, const RecordDefaultsContext& ctx);
void GB_INITLIEFER(kh::db::DataSet& lieferant, const RecordDefaultsContext& ctx);
// art: "K" customer payment, "L" supplier payment.
void GB_INITZAHLUNG(kh::db::DataSet& zahlung, const QString& art, const RecordDefaultsContext& ctx);
void GB_INITPARTIE(kh::db::DataSet& partie);

// The groups of a document supplement, one per row of the producer
// settlement structure (blocks 1..3 with five rows, block 4 with three).
const QList<int>& belegZusatzGruppen();

} // namespace kh
