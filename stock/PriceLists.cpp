/*
 * Turns the ticks of the price list dialog into a statement over one of three views and opens it.
 * The weekly table takes precedence over a change date, and a change date over the normal list.
 * preislisteAufbereiten passes on a notice from preislistenStatement before it touches the query;
 * the title and visibility functions then serve the columns of the result.
 */
#include "stock/PriceLists.h"

#include "core/base/GlobalText.h"
#include "core/db/Query.h"

#include <QTime>

#include <algorithm>

namespace kh {

PreislistenSQL preislistenStatement(const PreislistenAuswahl& a)
{
    PreislistenSQL s;
    const bool aenderung = !a.woche && a.geaendertSeit && a.geaendertSeit->isValid();
    if (aenderung && std::count(a.listen.begin(), a.listen.end(), true) > 1) {
        s.hinweis = PreislistenEinHinweis;
        return s;
    }
    auto& z = s.zeilen;
    z << (a.woche ? QStringLiteral("SELECT * from PREISLISTEW")
                  : aenderung ? QStringLiteral("SELECT * FROM PREISLISTEAEND") : QStringLiteral("SELECT * FROM PREISLISTE"));
    z << QStringLiteral("WHERE") << QStringLiteral("HA_ARTIKELNUMMER BETWEEN :VONART AND :BISART")
      << QStringLiteral("AND HA_WGR BETWEEN :VONWGR AND :BISWGR");
    s.werte.insert(QStringLiteral("VONART"), a.vonArt);
    s.werte.insert(QStringLiteral("BISART"), a.bisArt);
    s.werte.insert(QStringLiteral("VONWGR"), a.vonWgr);
    s.werte.insert(QStringLiteral("BISWGR"), a.bisWgr);
    if (a.woche) {
        z << QStringLiteral(" AND LISTE=:LISTE");
        s.werte.insert(QStringLiteral("LISTE"), a.wochenListe);
    } else if (aenderung) {
        int liste = 11;
        // The check above leaves at most one tick here. With only index 2 ticked, LISTE becomes 3;
        // with none it stays 11, a number beyond the ten lists.
        for (int i = 0; i < 10; ++i)
            if (a.listen[size_t(i)]) {
                liste = i + 1;
                break;
            }
        z << QStringLiteral(" AND LISTE=:LISTE") << QStringLiteral(" AND PR_AENDDAT>=:AENDDAT");
        s.werte.insert(QStringLiteral("LISTE"), liste);
        // Midnight at the start of the day, so changes made on that day itself are included.
        s.werte.insert(QStringLiteral("AENDDAT"), QDateTime(*a.geaendertSeit, QTime(0, 0)));
    }
    if (a.absolut && !a.selektion.trimmed().isEmpty()) {
        const SqlCondition c = GetSelektSQLString(a.selektion, QStringLiteral("HA_SELEKT"));
        if (!c.isEmpty()) {
            QString sql = c.sql;
            // The rest of the statement uses named parameters, so the positional mark is renamed.
            // Each "?" gets the same name, and the first value is the one bound.
            sql.replace(u'?', QStringLiteral(":SELEKT"));
            z << QStringLiteral(" and ") + sql;
            s.werte.insert(QStringLiteral("SELEKT"), c.values.value(0));
        }
    }
    if (a.ohneGesperrte)
        z << QStringLiteral(" AND HA_SPERRE=FALSE");
    // The stock filter is not applied to the weekly table.
    if (a.nurBestand && !a.woche)
        z << QStringLiteral(" AND AR_BESTAND>0");
    static const char* const order[] = {"HA_ARTIKELNUMMER", "HA_WGR", "HA_BEZEICHNUNG", "HA_HERKUNFT", "HA_SELEKT"};
    if (a.sortierung >= 0 && a.sortierung < 5)
        z << QStringLiteral("ORDER BY ") + QLatin1String(order[a.sortierung]);
    return s;
}

QString preislisteAufbereiten(db::Query& q, const PreislistenAuswahl& a)
{
    const PreislistenSQL s = preislistenStatement(a);
    if (!s.hinweis.isEmpty())
        return s.hinweis;
    q.Close();
    q.setSQL(QString());
    q.setSQL(s.zeilen);
    for (auto it = s.werte.cbegin(); it != s.werte.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.Open();
    return {};
}

QString preislistenTitel(const QString& field)
{
    return field.contains(u'_') ? field.mid(3) : field;
}

bool preislistenSpalteSichtbar(const PreislistenAuswahl& a, const QString& field)
{
    // Weekly and change lists ignore the ticks and show all columns.
    if (a.woche || (a.geaendertSeit && a.geaendertSeit->isValid()))
        return true;
    if (field.compare(QLatin1String("EK"), Qt::CaseInsensitive) == 0)
        return a.ek;
    // "P3" is governed by listen[2]. "PR_AENDDAT" has no number after the P and "P11" lies out of
    // range, so both fall through and stay visible.
    if (field.size() >= 2 && field[0].toUpper() == u'P') {
        bool ok = false;
        const int n = field.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 10)
            return a.listen[size_t(n - 1)];
    }
    return true;
}

} // namespace kh
