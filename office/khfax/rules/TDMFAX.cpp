#include "office/khfax/rules/TDMFAX.h"

#include "core/db/Connection.h"

#include <stdexcept>

namespace kh::khfax {

QList<FaxCustomer> TDMFAX::kunden()
{
    QList<FaxCustomer> out;
    auto rows = m_conn.select(QStringLiteral("SELECT KD_NUMMER, KD_FAXVERSAND, KD_PREISLISTE, KD_NAME1, KD_PLZ, KD_ORT, "
                                             "KD_LCODE, KD_ACODE, KD_FAX FROM KUNDEN ORDER BY KD_NUMMER"));
    while (rows.next()) {
        FaxCustomer c;
        c.nummer = rows.value(0).toLongLong();
        c.faxVersand = rows.value(1).toBool();
        c.preisliste = rows.value(2).toInt();
        c.name = rows.value(3).toString();
        c.plz = rows.value(4).toString();
        c.ort = rows.value(5).toString();
        c.land = rows.value(6).toString();
        c.vorwahl = rows.value(7).toString();
        c.fax = rows.value(8).toString();
        out << c;
    }
    return out;
}

QList<Empfaenger_Rec> TDMFAX::empfaengerFuerListe(int n)
{
    QList<Empfaenger_Rec> out;
    auto rows = m_conn.select(QStringLiteral("SELECT KD_NAME1, KD_LCODE, KD_ACODE, KD_FAX FROM KUNDEN "
                                             "WHERE KD_FAXVERSAND = ? AND KD_PREISLISTE = ? ORDER BY KD_NUMMER"),
                              {true, n});
    while (rows.next())
        out << Empfaenger_Rec{rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
                              rows.value(3).toString()};
    return out;
}

void TDMFAX::aendern(qint64 nummer, const QString& spalte, const QVariant& wert)
{
    // Only the grid's editable columns, named by the program, reach the text.
    QString column;
    if (spalte == u"FaxOK")
        column = QStringLiteral("KD_FAXVERSAND");
    else if (spalte == u"Land")
        column = QStringLiteral("KD_LCODE");
    else if (spalte == u"Vorwahl")
        column = QStringLiteral("KD_ACODE");
    else if (spalte == u"Faxnummer")
        column = QStringLiteral("KD_FAX");
    else
        throw std::invalid_argument("column not editable");
    m_conn.exec(QStringLiteral("UPDATE KUNDEN SET ") + column + QStringLiteral(" = ? WHERE KD_NUMMER = ?"), {wert, nummer});
}

} // namespace kh::khfax
