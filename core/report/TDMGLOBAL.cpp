/*
 * Sets up the one report object with its pipelines and fills the data source behind BDEPWerte. The
 * constructor registers every pipeline by address and puts the six spare ones into their resting
 * state; SetSQLWerte later turns a caller's names and values into a single text record, which
 * BDEPWerte reads through Qy_Werte. SetCurrentRecord acts on the main pipeline alone,
 * SetBDEPStandard on the spare ones alone.
 */
#include "core/report/TDMGLOBAL.h"

#include "core/app/ErrorTags.h"
#include "core/base/Currency.h"
#include "core/report/ReportError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace kh {

TDMGLOBAL* DMGLOBAL = nullptr;

TDMGLOBAL::TDMGLOBAL(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMGLOBAL"));
    // Lists go to the screen unless the dialog says otherwise; files are PDFs.
    ReportGlobal.DeviceType = report::DeviceScreen;
    // The main pipeline is named by its user name, which for BDEPGlobal is "BDEPDaten" and not the
    // member's name.
    ReportGlobal.MainPipeline = BDEPGlobal.userName();
    ReportGlobal.Pipelines.add(&BDEPGlobal);
    ReportGlobal.Pipelines.add(&BDEPWerte);
    ReportGlobal.Pipelines.add(&BDEPFirma);
    for (auto& p : BDEPDaten)
        ReportGlobal.Pipelines.add(&p);
    BDEPWerte.setSource(&Qy_Werte);
    SetBDEPStandard();
    // The first instance claims the pointer; a later one leaves it alone, and the destructor
    // clears it only for the instance that holds it.
    if (!DMGLOBAL)
        DMGLOBAL = this;
}

TDMGLOBAL::~TDMGLOBAL()
{
    if (DMGLOBAL == this)
        DMGLOBAL = nullptr;
}

QString valueRowText(const QVariant& value)
{
    static const QLocale german(QLocale::German, QLocale::Germany);
    if (!value.isValid() || value.isNull())
        return {};
    // The id of a registered type is settled at run time, so Currency cannot be a case label
    // below.
    if (value.userType() == qMetaTypeId<kh::Currency>())
        return german.toString(value.value<kh::Currency>().toDouble(), 'g', 15).remove(german.groupSeparator());
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // 15 significant digits hide the binary remainder of a double; 1234567.5 is first
        // "1.234.567,5" and without the group separators "1234567,5".
        QString text = german.toString(value.toDouble(), 'g', 15);
        return text.remove(german.groupSeparator());
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

void TDMGLOBAL::SetSQLWerte(const QVariantList& names, const QVariantList& values)
{
    withTag(QStringLiteral("DMGL-(4) "), [&] {
        // The old row goes first, so a call that throws below leaves no record of the previous
        // call behind.
        Qy_Werte.setData({}, {});
        SQLWerte.clear();
        if (names.size() != values.size())
            throw report::ReportError(QStringLiteral("Namen und Werte passen nicht zusammen"));
        // The values never become statement text: the row is built here
        // directly, and the statement is only kept for display.
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        QStringList columns;
        QVariantList row;
        SQLWerte.append(QStringLiteral("SELECT "));
        for (int i = 0; i < names.size(); ++i) {
            const QString name = names[i].toString();
            if (!identifier.match(name).hasMatch())
                throw report::ReportError(QStringLiteral("ungültiger Spaltenname \"%1\"").arg(name));
            const QString text = valueRowText(values[i]);
            QString quoted = text;
            quoted.replace(QLatin1Char('\''), QLatin1String("''"));
            // Names A, B with the values 1 and O'Neil give the lines SELECT, '1' as A, ,'O''Neil'
            // as B. The doubled quote exists only here; the row gets the plain text.
            SQLWerte.append((i == 0 ? QString() : QStringLiteral(",")) + QLatin1Char('\'') + quoted
                            + QStringLiteral("' as ") + name);
            columns.append(name);
            row.append(text);
        }
        SQLWerte.append(QStringLiteral("FROM PARAMETER"));
        Qy_Werte.setData(columns, {row});
    });
}

void TDMGLOBAL::SetCurrentRecord(bool flag)
{
    BDEPGlobal.setRange(flag ? report::PipelineRange::CurrentRecord : report::PipelineRange::AllRecords);
}

void TDMGLOBAL::SetBDEPStandard()
{
    withTag(QStringLiteral("DMGL-(0) "), [&] {
        for (int i = 0; i < int(BDEPDaten.size()); ++i) {
            report::Pipeline& p = BDEPDaten[size_t(i)];
            p.setVisible(false);
            p.setSource(nullptr);
            // The index counts from 0, the name from 1: BDEPDaten[0] becomes "BDEPDATEN_1".
            p.setUserName(QStringLiteral("BDEPDATEN_%1").arg(i + 1));
            p.setRange(report::PipelineRange::AllRecords);
        }
    });
}

} // namespace kh
