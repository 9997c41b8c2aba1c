/*
 * Carries out the header steps of a sales document on the datasets of TDMBelegVK and leaves the
 * controls to the caller. The functions are separate entry points that keep nothing between calls:
 * where an earlier value matters, the caller passes it in as vorher. Changes that reach the lines
 * go back through the module, either by the callback around BelegPosUpdate or by Waehrungswechsel.
 * An empty header table still counts as having a document while its first record is being
 * appended.
 */
#include "documents/SalesHeaderRules.h"

#include "documents/HeaderEdits.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/TDMBelegVK.h"

#include "core/app/ErrorTags.h"
#include "core/app/ParameterValues.h"
#include "core/app/Prompts.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetGuards.h"

#include <QScopeGuard>

#include <utility>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetState;

namespace {


kh::db::Field& f(DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1String(name));
}

// An option that is not in the string counts as "0".
bool istNull(const QString& optionen, int n)
{
    const QChar c = optionChar(optionen, n);
    return c.isNull() || c == u'0';
}

// The callback holds dm by reference, so it must not outlive the module; here it is only passed
// down into a call.
ZeilenUpdate walk(TDMBelegVK& dm)
{
    return [&dm](HeaderChange change) { dm.BelegPosUpdate(change); };
}

} // namespace

VKKopfAnzeige vkKopfAnzeige(const DocumentRulesContext& c)
{
    VKKopfAnzeige a;
    a.adresseAnspringen = c.barverkauf && !c.vkOption(VkOpt::BarAdresseNicht);
    a.adresseFrei = c.vkOption(VkOpt::Adressdaten) || c.barverkauf;
    a.kritischeDaten = !c.vkOption(VkOpt::KritischeDatenAus);
    a.tour = !c.barverkauf;
    a.preise = c.vkOption(VkOpt::PreiseInStatuszeile);
    a.mitarbeiterFrei = c.vkOption(VkOpt::Mitarbeiter);
    // Reads the option character itself: in cash sale the button stays only for "0" or a missing
    // character, and any other character hides it.
    a.zahlung = !c.barverkauf || istNull(c.vkOptionen, number(VkOpt::ZahlungsbuttonAus));
    a.auftragsSeite = c.vkOption(VkOpt::AutomatischeAuftragsanlage);
    return a;
}

bool vkAuftragAktiv(DataSet& kopf)
{
    return kopf.Active() && !(kopf.IsEmpty() && !kopf.isEditing()) && f(kopf, "BE_URAUFTRAG").asInteger() != 0;
}

void vkLieferadresseUebernehmen(TDMBelegVK& dm)
{
    withTag(QStringLiteral("VK-(12) "), [&] {
        DataSet& be = dm.TB_BelegVK;
        {
            // Both guards end with this block, also when Post throws, so the Refresh after it runs
            // with the before-edit step attached and calculated fields as they were.
            kh::db::HandlersDetached ohneEditRegel(be, {&DataSet::BeforeEdit});
            const bool calc = be.autoCalcFields();
            be.setAutoCalcFields(false);
            const auto calcZurueck = qScopeGuard([&] { be.setAutoCalcFields(calc); });
            // A header already in edit keeps its pending changes, and the Post below stores them
            // together with the address.
            if (!be.isEditing())
                be.Edit();
            GB_LieferadresseZuweisen(be, dm.Tb_KdLiefadr);
            be.Post();
        }
        be.Refresh();
    });
}

bool vkWaehrungWechseln(TDMBelegVK& dm, const QVariant& vorher)
{
    DataSet& be = dm.TB_BelegVK;
    // An empty vorher counts as 0 in this comparison.
    if (!be.isEditing() || f(be, "BE_WAEHRKZ").asInteger() == vorher.toLongLong())
        return false;
    // Runs before the question, so after a No it has to run again for the restored code, or the
    // header would keep the data of the rejected currency.
    dm.HeaderFieldChanged(QStringLiteral("BE_WAEHRKZ"));
    if (!askYesNo(QStringLiteral("Währung ändern ?"))) {
        f(be, "BE_WAEHRKZ").setValue(vorher);
        dm.HeaderFieldChanged(QStringLiteral("BE_WAEHRKZ"));
        return false;
    }
    // A header appended just now is stored by this post; it has no lines to convert.
    const bool neu = be.State() == DataSetState::Insert;
    // neu must be read before this call, because posting ends the insert state.
    be.Post();
    showInformation(QStringLiteral("Neue Währung \r\n%1\r\n%2")
                        .arg(f(be, "BE_WAEHRBEZ").asString().trimmed(), QString::number(f(be, "BE_WAEHRFAKT").asFloat())));
    if (!neu)
        dm.Waehrungswechsel();
    return true;
}

bool vkKursAnwenden(TDMBelegVK& dm, const QString& vorher)
{
    return withTag(QStringLiteral("VK-(50) "), [&] { return kopfKursAnwenden(dm.TB_BelegVK, walk(dm), vorher); });
}

QString vkProzentFrage(const QString& feld)
{
    if (feld == u"BE_RABATT")
        return QStringLiteral("Wollen Sie den Rabatt wirklich ändern ?");
    if (feld == u"BE_ENTSORGUNG")
        return QStringLiteral("Wollen Sie den Ensorgungsbeitrag wirklich ändern ?");
    if (feld == u"BE_VERGUETUNG")
        return QStringLiteral("Wollen Sie die Rückverguetung wirklich ändern ?");
    if (feld == u"BE_PROVISION")
        return QStringLiteral("Wollen Sie die Provision wirklich ändern ?");
    return {};
}

bool vkProzentVerlassen(TDMBelegVK& dm, const QString& feld, const QString& vorher)
{
    DataSet& be = dm.TB_BelegVK;
    const QString frage = vkProzentFrage(feld);
    // The comparison is by text, so vorher has to be taken with asString as well.
    if (frage.isEmpty() || !be.isEditing() || be.FieldByName(feld).asString() == vorher)
        return false;
    if (kopfProzentVerlassen(be, dm.Tb_BelegPosVK, walk(dm), feld, vorher, frage))
        return true;
    // An empty vorher goes back as a null value, not as an empty string.
    be.FieldByName(feld).setValue(vorher.isEmpty() ? QVariant() : QVariant(vorher));
    return false;
}

bool vkRabatteDialog(TDMBelegVK& dm, const std::function<int(DataSet&)>& dialog)
{
    DataSet& be = dm.TB_BelegVK;
    if (!be.Active() || (be.IsEmpty() && !be.isEditing()))
        return false;
    return kopfProzentDialog(be, dm.Tb_BelegPosVK, walk(dm), dialog);
}

bool vkZahlungsbedingung(TDMBelegVK& dm)
{
    return withTag(QStringLiteral("VK-(42) "), [&] {
        DataSet& be = dm.TB_BelegVK;
        QVariantList werte;
        // The checks on the table come first, so BE_ZB is read only when there is a header to read
        // it from.
        if (!be.Active() || (be.IsEmpty() && !be.isEditing())
            || !zahlungsbedingungLesen(dm.DB(), f(be, "BE_ZB").asString(), werte))
            return false;
        zahlungsbedingungSetzen(be, werte);
        return true;
    });
}

void vkExNummerBetreten(DataSet& kopf)
{
    withTag(QStringLiteral("VK-(220) "), [&] {
        if (kopf.Active() && !kopf.IsEmpty() && !kopf.isEditing())
            kopf.Edit();
    });
}

void vkExNummerVerlassen(DataSet& kopf, const QString& text)
{
    withTag(QStringLiteral("VK-(230) "), [&] {
        if (!kopf.Active() || (kopf.IsEmpty() && !kopf.isEditing()))
            return;
        // A difference in outer spaces alone does not put the header into edit. A real change is
        // stored as typed, untrimmed, and the header stays in edit without a post.
        if (f(kopf, "BE_EXNUMMER").asString().trimmed() == text.trimmed())
            return;
        if (!kopf.isEditing())
            kopf.Edit();
        f(kopf, "BE_EXNUMMER").setValue(text);
    });
}

} // namespace kh
