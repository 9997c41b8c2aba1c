/*
 * Stores the progress of the home-currency change as one compact JSON text in a dictionary
 * property of the database: both currencies and the number of finished steps. Writing and deleting
 * open no transaction themselves; the caller wraps them together with the step they belong to.
 */
#include "masterdata/HWUmstellungStand.h"

#include "core/db/Connection.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kh {

namespace {

const QString kName = QStringLiteral("HWUMSTELLUNG");

// The keys must match those in ausJson, which silently falls back to 0, empty or false for a key
// it does not find.
QJsonObject alsJson(const WA_REC& w)
{
    return {{QStringLiteral("nr"), w.Nummer},         {QStringLiteral("name"), w.Bezeichnung},
            {QStringLiteral("kuerzel"), w.Kuerzel},   {QStringLiteral("faktor"), w.Faktor},
            {QStringLiteral("nk"), w.NK},             {QStringLiteral("euro"), w.EuroKZ}};
}

WA_REC ausJson(const QJsonObject& o)
{
    WA_REC w;
    w.Nummer = o.value(QStringLiteral("nr")).toInteger();
    w.Bezeichnung = o.value(QStringLiteral("name")).toString();
    w.Kuerzel = o.value(QStringLiteral("kuerzel")).toString();
    w.Faktor = o.value(QStringLiteral("faktor")).toDouble();
    w.NK = o.value(QStringLiteral("nk")).toInt();
    w.EuroKZ = o.value(QStringLiteral("euro")).toBool();
    return w;
}

} // namespace

std::optional<HWUmstellungStand> hwumStandLesen(kh::db::Connection& conn)
{
    const QString text = conn.dictionaryProperty(kName);
    if (text.isEmpty())
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    // Text that is not a JSON object also ends up here as an empty object and counts as no pending
    // change.
    if (o.isEmpty())
        return std::nullopt;
    HWUmstellungStand s;
    s.Alt = ausJson(o.value(QStringLiteral("alt")).toObject());
    s.Neu = ausJson(o.value(QStringLiteral("neu")).toObject());
    s.Erledigt = o.value(QStringLiteral("erledigt")).toInt();
    return s;
}

void hwumStandSchreiben(kh::db::Connection& conn, const HWUmstellungStand& stand)
{
    const QJsonObject o{{QStringLiteral("alt"), alsJson(stand.Alt)},
                        {QStringLiteral("neu"), alsJson(stand.Neu)},
                        {QStringLiteral("erledigt"), stand.Erledigt}};
    conn.setDictionaryProperty(kName, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void hwumStandLoeschen(kh::db::Connection& conn)
{
    // An empty text stands for no mark, as hwumStandLesen tests for it.
    conn.setDictionaryProperty(kName, QString());
}

} // namespace kh
