/*
 * Builds the in-memory rows that the report tests lay out and runs the command line tools that
 * inspect the written files. The rows are returned by value, so a test has to keep them alive for
 * as long as a pipeline points to them. Expected totals and page counts in the tests are worked
 * out from these rows, so a change here changes those too.
 */
#include "ReportFixtures.h"

#include "core/base/Currency.h"

#include <QProcess>

namespace kh::report::test {

QString fixturePath(const QString& name)
{
    // KH_SOURCE_DIR has to be a string literal, because it is joined to the path at compile time.
    return QStringLiteral(KH_SOURCE_DIR "/core/tests/report/fixtures/") + name;
}

MemoryDataSource customerRows()
{
    QStringList note;
    for (int i = 1; i <= 130; ++i)
        note << QStringLiteral("Notizzeile %1").arg(i);
    // The parse result is dereferenced unchecked, so only text that Currency accepts may be
    // passed.
    auto money = [](const char* text) { return QVariant::fromValue(*kh::Currency::parse(QString::fromLatin1(text))); };
    return MemoryDataSource(
        {QStringLiteral("KD_NR"), QStringLiteral("KD_NAME"), QStringLiteral("KD_ORT"), QStringLiteral("KD_UMSATZ"),
         QStringLiteral("KD_NOTIZ")},
        {
            {10001, QStringLiteral("Obsthof Meyer"), QStringLiteral("Bremen"), money("1234.56"), QVariant()},
            {10002, QStringLiteral("Gemüse Schulz KG"), QStringLiteral("Bremen"), money("1000000"), QString()},
            {10003, QStringLiteral("Großmarkt Nord"), QStringLiteral("Hamburg"), money("-15.5"), note.join(QLatin1Char('\n'))},
            {10004, QStringLiteral("Frischdienst Kölle"), QStringLiteral("Köln"), money("0.04"), QVariant()},
            {10005, QStringLiteral("Rheinobst"), QStringLiteral("Köln"), money("99.99"), QVariant()},
        });
}

MemoryDataSource companyRow()
{
    return MemoryDataSource({QStringLiteral("FI_NAME")}, {{QStringLiteral("Kistenhof Fruchthandel GmbH")}});
}

QString runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // A program that cannot be started also ends up here, since waitForFinished then returns
    // false. One still running after 30 seconds is killed when process is destroyed.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace kh::report::test
