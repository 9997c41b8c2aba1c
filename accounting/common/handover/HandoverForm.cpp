/*
 * Turns the control texts and check marks of the hand-over windows into the HandoverSettings of a
 * run, and supplies names and default values of the remembered controls. It works on control names
 * and two callbacks instead of widgets, so the exact spelling and case of the names tie the lists,
 * the default values and the settings together.
 */
#include "accounting/common/handover/HandoverForm.h"

namespace kh::fibu {

// Built once on the first call; the returned reference stays valid from then on.
const QList<BoxDefault>& rememberedBoxes()
{
    static const QList<BoxDefault> boxes{
        {"CB_ABVERSION6", false}, {"CB_DATEVEXPORT", true}, {"CB_EUROFibu", true}, {"CB_FIBUKZ", true},
        {"CB_NurNichtEO", false}, {"CB_Personenkonten", true}, {"CB_Prot", false}, {"cb_sofortabschluss", false},
        {"CB_WA", true},          {"cb_WAAlles", false},      {"CB_WE", true},        {"CB_WEAlles", false},
        {"CB_Za", false},         {"cb_ZAAlles", false}};
    return boxes;
}

const QStringList& rememberedTexts()
{
    static const QStringList texts{
        "DE_VonDatumEK",  "DE_BisDatumEK",   "DE_VonDatumVK",   "DE_BisDatumVK",   "DE_VONDatumZA",
        "DE_BisDatumZA",  "DirEdit_FIBU",    "Ed_VonBelegEK",   "Ed_BisBelegEK",   "Ed_VonAdresseEK",
        "Ed_BisAdresseEK", "Ed_VonBelegVK",  "Ed_BisBelegVK",   "Ed_VonAdresseVK", "Ed_BisAdresseVK",
        "Ed_VonBelegZA",  "Ed_BisBelegZA",   "Ed_VonAdresseZA", "Ed_BisAdresseZA"};
    return texts;
}

// Document numbers share one rule for EK, VK and ZA through the prefix; addresses are matched by
// full name because their ranges differ: sales 10000 to 69999, purchases 70000 to 999999, and
// payments span both with 10000 to 999999.
QString designText(const QString& edit)
{
    if (edit.startsWith(QLatin1String("Ed_VonBeleg")))
        return QStringLiteral("1");
    if (edit.startsWith(QLatin1String("Ed_BisBeleg")))
        return QStringLiteral("999999999");
    if (edit == QLatin1String("Ed_VonAdresseEK"))
        return QStringLiteral("70000");
    if (edit == QLatin1String("Ed_BisAdresseEK") || edit == QLatin1String("Ed_BisAdresseZA"))
        return QStringLiteral("999999");
    if (edit == QLatin1String("Ed_VonAdresseVK") || edit == QLatin1String("Ed_VonAdresseZA"))
        return QStringLiteral("10000");
    if (edit == QLatin1String("Ed_BisAdresseVK"))
        return QStringLiteral("69999");
    return {};
}

KindRange fullRange(const QDate& today)
{
    KindRange k;
    k.aktiv = true;
    k.vonBeleg = k.vonAdresse = QStringLiteral("1");
    // Ten nines do not fit into 32 bits; HandoverRun::Auswahl converts the text to a 64-bit
    // number.
    k.bisBeleg = k.bisAdresse = QStringLiteral("9999999999");
    k.vonDatum = QDate(today.year(), 1, 1);
    k.bisDatum = QDate(today.year(), 12, 31);
    return k;
}

// Numbers are only trimmed, not checked; an empty one is filled in later by HandoverRun::Auswahl.
// A day that does not exist, such as 31.02.2024, gives an invalid QDate just like an empty text.
KindRange kindRange(bool aktiv, const QString& vonBeleg, const QString& bisBeleg, const QString& vonAdresse,
                              const QString& bisAdresse, const QString& vonDatum, const QString& bisDatum)
{
    KindRange k;
    k.aktiv = aktiv;
    k.vonBeleg = vonBeleg.trimmed();
    k.bisBeleg = bisBeleg.trimmed();
    k.vonAdresse = vonAdresse.trimmed();
    k.bisAdresse = bisAdresse.trimmed();
    k.vonDatum = QDate::fromString(vonDatum.trimmed(), QStringLiteral("dd.MM.yyyy"));
    k.bisDatum = QDate::fromString(bisDatum.trimmed(), QStringLiteral("dd.MM.yyyy"));
    return k;
}

QString landCaption(int land)
{
    static const QStringList names{" [Germany]", " [Poland]", " [Romania]", " [Turkey]", " [Spanien]"};
    // value() gives an empty text for an index outside the list, so an unknown country leaves the
    // plain caption.
    return QStringLiteral("FIBU - Übergabe") + names.value(land);
}

int enterStep(int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return 0;
    // The keypad's Enter carries the keypad flag; only Shift counts.
    return (modifiers & Qt::ShiftModifier) ? -1 : 1;
}

HandoverSettings formSettings(const std::function<QString(const char*)>& text,
                              const std::function<bool(const char*)>& on, bool zahlungen, bool bruttoGleichNetto,
                              const QString& verzeichnis)
{
    HandoverSettings s;
    s.we = kindRange(on("CB_WE"), text("Ed_VonBelegEK"), text("Ed_BisBelegEK"), text("Ed_VonAdresseEK"),
                     text("Ed_BisAdresseEK"), text("DE_VonDatumEK"), text("DE_BisDatumEK"));
    s.wa = kindRange(on("CB_WA"), text("Ed_VonBelegVK"), text("Ed_BisBelegVK"), text("Ed_VonAdresseVK"),
                     text("Ed_BisAdresseVK"), text("DE_VonDatumVK"), text("DE_BisDatumVK"));
    // A ticked box alone is not enough: with the payment panel hidden za.aktiv is false, though
    // the range texts are still read.
    s.za = kindRange(on("CB_Za") && zahlungen, text("Ed_VonBelegZA"), text("Ed_BisBelegZA"), text("Ed_VonAdresseZA"),
                     text("Ed_BisAdresseZA"), text("DE_VONDatumZA"), text("DE_BisDatumZA"));
    s.erzeugerKz = on("CB_NurNichtEO");
    s.gdiKz = on("CB_FIBUKZ");
    s.sofortabschluss = on("cb_sofortabschluss");
    s.datevIntern = on("CB_DATEVEXPORT");
    s.sofortprotokoll = on("CB_Prot");
    s.allePersonenkonten = on("CB_Personenkonten");
    s.euro = on("CB_EUROFibu");
    s.bruttoGleichNetto = bruttoGleichNetto;
    s.verzeichnis = verzeichnis;
    return s;
}

} // namespace kh::fibu
