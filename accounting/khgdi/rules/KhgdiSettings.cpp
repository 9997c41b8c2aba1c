#include "accounting/khgdi/rules/KhgdiSettings.h"

namespace kh::khgdi {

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

kh::fibu::KindRange fullRange(const QDate& today)
{
    kh::fibu::KindRange k;
    k.aktiv = true;
    k.vonBeleg = k.vonAdresse = QStringLiteral("1");
    k.bisBeleg = k.bisAdresse = QStringLiteral("9999999999");
    k.vonDatum = QDate(today.year(), 1, 1);
    k.bisDatum = QDate(today.year(), 12, 31);
    return k;
}

kh::fibu::KindRange kindRange(bool aktiv, const QString& vonBeleg, const QString& bisBeleg, const QString& vonAdresse,
                              const QString& bisAdresse, const QString& vonDatum, const QString& bisDatum)
{
    kh::fibu::KindRange k;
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
    return QStringLiteral("FIBU - Übergabe") + names.value(land);
}

QString sysCommandText(SysCommand command)
{
    switch (command) {
    case SysCommand::Size:
        return QStringLiteral("Size");
    case SysCommand::Move:
        return QStringLiteral("Move");
    case SysCommand::Minimize:
        return QStringLiteral("Icon");
    case SysCommand::Maximize:
        return QStringLiteral("Zoome");
    case SysCommand::Close:
        return QStringLiteral("Close");
    case SysCommand::Restore:
        break;
    }
    return QString();
}

bool repaintsAfter(SysCommand command)
{
    return command == SysCommand::Minimize || command == SysCommand::Restore;
}

int enterStep(int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return 0;
    // The keypad's Enter carries the keypad flag; only Shift counts.
    return (modifiers & Qt::ShiftModifier) ? -1 : 1;
}

std::optional<Placement> placementFrom(const QString& left, const QString& top, const QString& width,
                                       const QString& height, const QString& state)
{
    bool ok[4] = {};
    Placement p;
    p.left = left.trimmed().toInt(&ok[0]);
    p.top = top.trimmed().toInt(&ok[1]);
    p.width = width.trimmed().toInt(&ok[2]);
    p.height = height.trimmed().toInt(&ok[3]);
    for (bool b : ok)
        if (!b)
            return std::nullopt;
    if (p.width < 1 || p.height < 1)
        return std::nullopt;
    p.maximized = state.trimmed().compare(QLatin1String("Maximized"), Qt::CaseInsensitive) == 0;
    return p;
}

} // namespace kh::khgdi
