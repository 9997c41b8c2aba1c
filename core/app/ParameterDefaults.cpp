/*
 * Supplies the values a fresh PARAMETER row starts with. One function builds the whole list of
 * column and value pairs in memory, and GB_INITPARAMETER then writes it field by field into the
 * dataset's current record, leaving the post to its caller. The default password reaches the row
 * only when a caller passes it in as sysPass.
 */
#include "core/app/ParameterDefaults.h"

#include "core/app/PasswordHash.h"
#include "core/base/IniFile.h"
#include "core/db/DataSet.h"

#include <QDir>

namespace kh {

QString defaultPassword(const QString& programDir)
{
    // An entry that reads as empty counts as not set, so the result is never empty.
    const QString value = iniReadString(QDir(programDir).filePath(QStringLiteral("KISTENHOF.INI")),
                                        QStringLiteral("SYSTEM"), QStringLiteral("STANDARDPASSWORT"));
    return value.isEmpty() ? QStringLiteral("pelit") : value;
}

// sysPass goes into the list exactly as given, so a caller other than GB_INITPARAMETER has to hash
// it first. For any day in 2024 the fiscal year covers all of 2024 and the closing date is the
// last day of 2023.
ColumnValues parameterDefaults(const QDate& today, const QString& sysPass)
{
    ColumnValues v;
    const auto set = [&v](const QString& column, const QVariant& value) { v.append({column, value}); };

    set(QStringLiteral("PA_FIRMENNAME1"), QStringLiteral("<< Musterfirma >>"));
    set(QStringLiteral("PA_FIRMENSTRASSE"), QStringLiteral("<< Musterstrasse >>"));
    set(QStringLiteral("PA_FIRMENORT"), QStringLiteral("<< MusterOrt >>"));
    for (const char* column : {"PA_Telefon", "PA_Fax", "PA_EMail", "PA_Internet", "PA_KTO", "PA_BLZ", "PA_INST",
                               "PA_STEUERNUMMER", "PA_ILN", "PA_VK_DR_KO", "PA_EK_DR_KO", "PA_VZ_FIBU", "PA_DBVERS"})
        set(QString::fromLatin1(column), QString(""));
    set(QStringLiteral("PA_SPRACHE"), 1);
    set(QStringLiteral("PA_SP_PF_LA"), 4);
    set(QStringLiteral("PA_SP_PF_VS"), 4);
    set(QStringLiteral("PA_SP_PF_BS"), 4);
    set(QStringLiteral("PA_GELDKONTO"), QStringLiteral("1000"));
    set(QStringLiteral("PA_URSPRUNGSLAND"), QStringLiteral("DE"));
    // PA_FAKTOR1 gets 5, PA_FAKTOR2 gets 10, up to 50 for PA_FAKTOR10.
    for (int i = 1; i <= 10; ++i)
        set(QStringLiteral("PA_FAKTOR%1").arg(i), 5 * i);
    for (int i = 1; i <= 10; ++i)
        set(QStringLiteral("PA_AUFSCHLAG%1").arg(i), 0);
    set(QStringLiteral("PA_EK"),
        QStringLiteral("1111110101000000100000100000000000000000000000000000000000000000000000000000000000000000000000000000"));
    set(QStringLiteral("PA_VK"),
        QStringLiteral("0011100010100000000010000011000010000000000011000000000000000000000000000000000000000000000000000000"));
    set(QStringLiteral("PA_ST"),
        QStringLiteral("1001000000100100000000000000000000000000000000000000000000000000000000000000000000000000000000000000"));
    set(QStringLiteral("PA_GJAHRVON"), QDate(today.year(), 1, 1));
    set(QStringLiteral("PA_GJAHRBIS"), QDate(today.year(), 12, 31));
    set(QStringLiteral("PA_ABGBIS"), QDate(today.year() - 1, 12, 31));
    set(QStringLiteral("PA_SYSPASS"), sysPass);
    return v;
}

// The hash and the list are complete before the first assignment, so a failed hash leaves the
// record untouched; an error at a later column leaves the earlier ones set.
void GB_INITPARAMETER(kh::db::DataSet& parameter, const QString& sysPass, const QDate& today)
{
    // The system password is kept as a hash, like the users' passwords.
    for (const auto& [column, value] : parameterDefaults(today, hashPassword(sysPass)))
        parameter.FieldByName(column).setValue(value);
}

} // namespace kh
