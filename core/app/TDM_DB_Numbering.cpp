// TDM_DB: number ranges and the document context.
#include "core/app/TDM_DB.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

namespace {

// Copies the current record's values in field order, without names. Whoever reads a snapshot must
// therefore index it by the field positions of the same dataset.
QVariantList snapshot(kh::db::DataSet& ds)
{
    QVariantList values;
    values.reserve(ds.fieldCount());
    for (int i = 0; i < ds.fieldCount(); ++i)
        values << ds.fields(i).value();
    return values;
}

} // namespace

bool TDM_DB::NeueBelegNUMMER(const QString& typ, const QString& art, qint64& nummer)
{
    return kh::withTag(QStringLiteral("DDB-(42)"), [&] {
        kh::db::StoredProc getNummer(DB(), QStringLiteral("GET_NUMMER"));
        getNummer.setName(QStringLiteral("ASP_GETNUMMER"));
        getNummer.ParamByName(QStringLiteral("FTYP")).setAsString(typ);
        getNummer.ParamByName(QStringLiteral("FART")).setAsString(art);
        getNummer.ExecProc();
        // The number is handed over before it is judged, so the caller also sees a 0 or 1 when the
        // result is false. For example, 4711 gives true and 1 gives false.
        nummer = getNummer.ParamByName(QStringLiteral("FNummer")).asInteger();
        return nummer != 0 && nummer != 1;
    });
}

void TDM_DB::NummernKreiseLesen()
{
    kh::withTag(QStringLiteral("DDB-(60)"), [&] {
        const auto readRanges = [&] {
            QList<kh::NumberRange> ranges;
            kh::db::Rows rows = DB().select(QStringLiteral("SELECT * FROM NUMMERNNEU"));
            while (rows.next())
                ranges.append({rows.value(QStringLiteral("TYP")).toString(), rows.value(QStringLiteral("ART")).toString(),
                               rows.value(QStringLiteral("VON")).toLongLong(),
                               rows.value(QStringLiteral("BIS")).toLongLong(),
                               rows.value(QStringLiteral("LFD")).toLongLong()});
            return ranges;
        };
        QList<kh::NumberRange> ranges = readRanges();
        // An empty table means that no ranges have been set up yet, so the procedure is run once
        // and the table read again.
        if (ranges.isEmpty()) {
            kh::db::runProcedure(DB(), QStringLiteral("CHANGE_NUMMER"), {});
            // The new ranges count from now on, not only from the next connection.
            ranges = readRanges();
        }
        // The old bounds are dropped only after reading has succeeded; a database error before
        // this point leaves them in force.
        Nummernkreise.clear();
        Nummernkreise.read(ranges);
    });
}

bool TDM_DB::SetBELagerKennzeichen()
{
    return kh::decideStockFlag(Beleg, Parameter.vkOptionen);
}

bool TDM_DB::BELagerVorgabe()
{
    return kh::keptStockFlag(Beleg, Parameter.vkOptionen);
}

bool TDM_DB::CheckBelegdatum(const QDate& datum) const
{
    // The namespace is required here: the bare name would find this method itself, which takes
    // only the date.
    return kh::CheckBelegdatum(datum, Parameter.abgBis);
}

void TDM_DB::GV_BelegKopfSpeichern(kh::db::DataSet& kopf)
{
    Beleg.kopfSnapshot = snapshot(kopf);
}

void TDM_DB::GV_BelegPosSpeichern(kh::db::DataSet& position)
{
    Beleg.posSnapshot = snapshot(position);
}
