#include "core/base/DbfWriter.h"

#include "core/base/Currency.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace kh {

namespace {

DBFHandle handleOf(void* h)
{
    return static_cast<DBFHandle>(h);
}

// The language driver byte of the table header for the code pages we write.
const char* languageDriver(Codepage cp)
{
    switch (cp) {
    case Codepage::Windows1250: return "LDID/200";
    case Codepage::Windows1252: return "LDID/87";
    case Codepage::Cp850: return "LDID/2";
    case Codepage::Utf8: break;
    }
    return "LDID/0";
}

} // namespace

DbfWriter::DbfWriter(const QString& path, QList<DbfColumn> columns, Codepage codepage)
    : m_path(path), m_columns(std::move(columns)), m_codepage(codepage)
{
    const QFileInfo fi(path);
    // The library gives the file the extension .dbf itself.
    m_temp = fi.dir().filePath(QStringLiteral(".%1.%2.part.dbf").arg(fi.completeBaseName()).arg(::getpid()));
    QFile::remove(m_temp);
    m_handle = DBFCreateEx(QFile::encodeName(m_temp).constData(), languageDriver(codepage));
    if (!m_handle)
        throw DbfError(QStringLiteral("Konnte %1 nicht anlegen").arg(QDir::toNativeSeparators(path)).toStdString());
    for (const DbfColumn& c : m_columns) {
        const QByteArray name = c.name.toLatin1();
        const DBFFieldType type = c.type == 'N' ? (c.decimals > 0 ? FTDouble : FTInteger)
                                  : c.type == 'D' ? FTDate
                                  : c.type == 'L' ? FTLogical
                                                  : FTString;
        const int width = c.type == 'D' ? 8 : c.type == 'L' ? 1 : c.width;
        if (name.size() > 10 || name.isEmpty() || DBFAddField(handleOf(m_handle), name.constData(), type, width, c.decimals) < 0) {
            DBFClose(handleOf(m_handle));
            m_handle = nullptr;
            QFile::remove(m_temp);
            throw DbfError(QStringLiteral("Spalte %1 kann nicht angelegt werden").arg(c.name).toStdString());
        }
    }
}

DbfWriter::~DbfWriter()
{
    if (m_handle) {
        DBFClose(handleOf(m_handle));
        QFile::remove(m_temp);
    }
}

QByteArray DbfWriter::field(const DbfColumn& c, const QString& value) const
{
    const auto refuse = [&] {
        throw DbfError(QStringLiteral("Wert \"%1\" passt nicht in die Spalte %2").arg(value, c.name).toStdString());
    };
    if (value.isEmpty())
        return QByteArray();
    switch (c.type) {
    case 'N': {
        static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        if (!plain.match(value).hasMatch())
            refuse();
        const qsizetype point = value.indexOf(QLatin1Char('.'));
        const int places = point < 0 ? 0 : int(value.size() - point - 1);
        if (places > c.decimals)
            refuse();
        QString text = value;
        if (c.decimals > 0)
            text = (point < 0 ? text + QLatin1Char('.') : text) + QString(c.decimals - places, QLatin1Char('0'));
        if (text.size() > c.width)
            refuse();
        return text.rightJustified(c.width, QLatin1Char(' ')).toLatin1();
    }
    case 'D': {
        static const QRegularExpression date(QStringLiteral("^[0-9]{8}$"));
        if (!date.match(value).hasMatch())
            refuse();
        return value.toLatin1();
    }
    case 'L':
        if (value != QLatin1String("T") && value != QLatin1String("F"))
            refuse();
        return value.toLatin1();
    default: {
        const QByteArray bytes = encode(value, m_codepage);
        if (bytes.size() > c.width)
            refuse();
        return bytes;
    }
    }
}

void DbfWriter::append(const QStringList& values)
{
    if (!m_handle)
        throw DbfError("Die Tabelle ist geschlossen");
    if (values.size() != m_columns.size())
        throw DbfError(QStringLiteral("%1 Werte für %2 Spalten").arg(values.size()).arg(m_columns.size()).toStdString());
    // Checked whole before the record is added: a refused value adds nothing.
    QList<QByteArray> bytes;
    for (int i = 0; i < m_columns.size(); ++i)
        bytes << field(m_columns[i], values[i]);
    const int row = m_records;
    for (int i = 0; i < m_columns.size(); ++i) {
        QByteArray b = bytes[i];
        const int ok = b.isEmpty() ? DBFWriteNULLAttribute(handleOf(m_handle), row, i)
                                   : DBFWriteAttributeDirectly(handleOf(m_handle), row, i, b.data());
        if (!ok)
            throw DbfError(QStringLiteral("Datensatz %1 konnte nicht geschrieben werden").arg(row + 1).toStdString());
    }
    ++m_records;
}

void DbfWriter::commit()
{
    if (!m_handle)
        throw DbfError("Die Tabelle ist geschlossen");
    DBFClose(handleOf(m_handle));
    m_handle = nullptr;
    QFile written(m_temp);
    if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0) {
        QFile::remove(m_temp);
        throw DbfError(QStringLiteral("Konnte %1 nicht schreiben").arg(QDir::toNativeSeparators(m_path)).toStdString());
    }
    written.close();
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        QFile::remove(m_temp);
        throw DbfError(QStringLiteral("Konnte %1 nicht anlegen").arg(QDir::toNativeSeparators(m_path)).toStdString());
    }
}

QString DbfWriter::number(Currency amount, int places)
{
    return amount.rounded(places).toGermanString(places, false).replace(QLatin1Char(','), QLatin1Char('.'));
}

QString DbfWriter::number(double value, int places)
{
    if (places > 4)
        return QString::number(value, 'f', places);
    // As the decimal of fifteen significant digits, so 2.675 gives 2.68.
    return number(Currency::fromNumber(value, Rounding::HalfAway, places), places);
}

} // namespace kh
