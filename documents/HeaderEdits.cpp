/*
 * Decides which line walks follow a header edit and leaves the line work to the caller's update
 * function. The percentages dialog and the leaving of a single field both end in prozenteInZeilen;
 * the table KopfProzente fixes which fields count and in which order they are compared. Payment
 * terms travel separately, as a list of five values whose order the reading and the writing
 * function share.
 */
#include "documents/HeaderEdits.h"

#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"

#include <QScopeGuard>

namespace kh {

using kh::db::DataSet;

namespace {

QString wert(DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1String(name)).asString();
}

} // namespace

std::optional<HeaderChange> kopfProzentChange(const QString& feld)
{
    for (const KopfProzent& p : KopfProzente)
        if (feld == QLatin1String(p.feld))
            return p.change;
    return std::nullopt;
}

void prozenteInZeilen(DataSet& zeilen, const ZeilenUpdate& update, const std::vector<HeaderChange>& changes)
{
    const bool calc = zeilen.autoCalcFields();
    zeilen.setAutoCalcFields(false);
    // Restores the setting found on entry, so a caller that had already switched calculation off
    // keeps it off.
    const auto calcBack = qScopeGuard([&] { zeilen.setAutoCalcFields(calc); });
    for (HeaderChange change : changes)
        update(change);
}

bool kopfProzentDialog(DataSet& kopf, DataSet& zeilen, const ZeilenUpdate& update,
                       const std::function<int(DataSet&)>& dialog)
{
    // Taken before the dialog runs, because it overwrites the fields in place; index i here
    // belongs to entry i of KopfProzente.
    QStringList vorher;
    for (const KopfProzent& p : KopfProzente)
        vorher << wert(kopf, p.feld);
    // A header already in edit may hold other typed values, which must survive an OK without
    // changes.
    const bool warInEdit = kopf.isEditing();
    if (!warInEdit)
        kopf.Edit();
    if (dialog(kopf) != 1) {
        kopf.Cancel();
        return false;
    }
    std::vector<HeaderChange> geaendert;
    for (size_t i = 0; i < std::size(KopfProzente); ++i)
        if (wert(kopf, KopfProzente[i].feld) != vorher[int(i)])
            geaendert.push_back(KopfProzente[i].change);
    if (geaendert.empty()) {
        // Nothing changed: an edit opened for the dialog alone is closed again.
        if (!warInEdit)
            kopf.Cancel();
        return false;
    }
    if (!askYesNo(QStringLiteral("Wollen Sie die Werte ändern ?"))) {
        kopf.Cancel();
        return false;
    }
    // The walks come before the post, while the header's fields already hold the new values; the
    // post is skipped if the edit has ended by then.
    prozenteInZeilen(zeilen, update, geaendert);
    if (kopf.isEditing())
        kopf.Post();
    return true;
}

bool kopfProzentVerlassen(DataSet& kopf, DataSet& zeilen, const ZeilenUpdate& update, const QString& feld,
                          const QString& vorher, const QString& frage)
{
    const std::optional<HeaderChange> change = kopfProzentChange(feld);
    // An unknown field leaves here before FieldByName is asked for it.
    if (!change || !kopf.isEditing() || kopf.FieldByName(feld).asString() == vorher)
        return false;
    if (!askYesNo(frage))
        return false;
    // The header stays in edit; unlike the dialog, this path leaves posting to the caller.
    prozenteInZeilen(zeilen, update, {*change});
    return true;
}

bool kopfKursAnwenden(DataSet& kopf, const ZeilenUpdate& update, const QString& vorher)
{
    if (!kopf.isEditing() || wert(kopf, "BE_WAEHRFAKT") == vorher) {
        showInformation(QStringLiteral("Kurs wurde nicht geändert !"));
        return false;
    }
    update(HeaderChange::StockPrice);
    return true;
}

bool zahlungsbedingungLesen(kh::db::Connection& conn, const QString& code, QVariantList& werte)
{
    if (code.trimmed().isEmpty())
        return false;
    kh::db::Rows r = conn.select(QStringLiteral("SELECT KH_I1, KH_I2, KH_C2, KH_I3, KH_C3 FROM KHBASIS "
                                                "WHERE KH_ART = ? AND TRIM(KH_IND1) = ?"),
                                 {QStringLiteral("ZB"), code.trimmed()});
    // Without a row werte keeps its old content, so callers must go by the result.
    if (!r.next())
        return false;
    werte.clear();
    for (int i = 0; i < 5; ++i)
        werte << r.value(i);
    return true;
}

void zahlungsbedingungSetzen(DataSet& kopf, const QVariantList& werte)
{
    // A list that is too short changes nothing and does not open an edit.
    if (werte.size() < 5)
        return;
    if (!kopf.isEditing())
        kopf.Edit();
    // Same order as the SELECT columns: index 2, for example, carries KH_C2 into BE_ZBSK1.
    const char* ziele[] = {"BE_ZBTAGE", "BE_ZBTAGE1", "BE_ZBSK1", "BE_ZBTAGE2", "BE_ZBSK2"};
    for (int n = 0; n < 5; ++n)
        kopf.FieldByName(QLatin1String(ziele[n])).setValue(werte.at(n));
    kopf.Post();
}

} // namespace kh
