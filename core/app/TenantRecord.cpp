/*
 * Converts tenant records between their in-memory form and the fixed 752-byte image stored in the
 * register, and judges whether such an image is plausible. The field table below drives all three
 * jobs, so encoding, decoding and checking share the same offsets. Decoding does not reject bad
 * values; callers run tenantRecordFault first and decode what passes.
 */
#include "core/app/TenantRecord.h"

#include "core/base/Codepage.h"

#include <QtEndian>

#include <algorithm>

namespace kh {

namespace {

// offset is the place of the length byte, with the text starting one byte later, so a field
// occupies maxLength + 1 bytes.
struct StringField
{
    int offset;
    int maxLength;
};

// These offsets must agree with the layout in the header. NameField, for example, has its length
// byte at 4 and its text at 5 to 104, which puts the next field at 105.
constexpr StringField NrField{0, 3};
constexpr StringField NameField{4, 100};
constexpr StringField VerzField{105, 255};
constexpr StringField UncField{361, 255};
constexpr int ServerTypOffset = 620;
constexpr StringField UserField{624, 10};
constexpr StringField PasswortField{635, 10};
constexpr StringField HostField{646, 100};
constexpr int PortOffset = 748;

// The text is converted before it is cut because the limit counts stored bytes. Longer text is
// shortened silently, and buffer must already have its full size.
void putString(QByteArray& buffer, StringField f, const QString& text)
{
    const QByteArray bytes = toAnsi(text).left(f.maxLength);
    buffer[f.offset] = char(quint8(bytes.size()));
    std::copy(bytes.cbegin(), bytes.cend(), buffer.begin() + f.offset + 1);
}

QString getString(QByteArrayView bytes, StringField f)
{
    // The clamp keeps a bad length byte from reading into the next field: a 9 in NR still yields
    // three characters.
    const int length = std::min<int>(quint8(bytes[f.offset]), f.maxLength);
    return fromAnsi(bytes.sliced(f.offset + 1, length).toByteArray());
}

void putInt(QByteArray& buffer, int offset, std::int32_t value)
{
    qToLittleEndian<qint32>(value, buffer.data() + offset);
}

std::int32_t getInt(QByteArrayView bytes, int offset)
{
    return qFromLittleEndian<qint32>(bytes.data() + offset);
}

} // namespace

// Padding makes text order equal number order: "7" and "12" compare as "007" and "012".
QString TenantRecord::nrStr() const
{
    return nr.rightJustified(3, u'0');
}

TenantRecord newTenantRecord(int number)
{
    TenantRecord r;
    r.nr = QString::number(number);
    r.user = QStringLiteral("ADSSYS");
    r.serverTyp = ServerLocal;
    r.port = 0;
    return r;
}

QByteArray encodeTenantRecord(const TenantRecord& record)
{
    // Starting from zeros gives padding and unused string bytes a fixed value, so equal records
    // encode to equal bytes.
    QByteArray buffer(TenantRecordSize, '\0');
    putString(buffer, NrField, record.nr);
    putString(buffer, NameField, record.name);
    putString(buffer, VerzField, record.verz);
    putString(buffer, UncField, record.uncPfad);
    putInt(buffer, ServerTypOffset, record.serverTyp);
    putString(buffer, UserField, record.user);
    putString(buffer, PasswortField, record.passwort);
    putString(buffer, HostField, record.host);
    putInt(buffer, PortOffset, record.port);
    return buffer;
}

TenantRecord decodeTenantRecord(QByteArrayView bytes)
{
    Q_ASSERT(bytes.size() >= TenantRecordSize);
    TenantRecord r;
    r.nr = getString(bytes, NrField);
    r.name = getString(bytes, NameField);
    r.verz = getString(bytes, VerzField);
    r.uncPfad = getString(bytes, UncField);
    r.serverTyp = getInt(bytes, ServerTypOffset);
    r.user = getString(bytes, UserField);
    r.passwort = getString(bytes, PasswortField);
    r.host = getString(bytes, HostField);
    r.port = getInt(bytes, PortOffset);
    return r;
}

// Returns the first fault found. The order matters: the size is checked before any byte is
// indexed, and the string lengths before the NR digits, so the digit loop stays within the three
// characters of NR.
QString tenantRecordFault(QByteArrayView bytes)
{
    if (bytes.size() < TenantRecordSize)
        return QStringLiteral("unvollständig");
    const struct
    {
        const char* name;
        StringField field;
    } strings[] = {{"NR", NrField},     {"NAME", NameField},         {"VERZ", VerzField}, {"UNCPFAD", UncField},
                   {"USER", UserField}, {"PASSWORT", PasswortField}, {"HOST", HostField}};
    for (const auto& s : strings)
        if (quint8(bytes[s.field.offset]) > s.field.maxLength)
            return QStringLiteral("Länge von %1 zu groß").arg(QLatin1String(s.name));
    const int nrLength = quint8(bytes[NrField.offset]);
    if (nrLength == 0)
        return QStringLiteral("NR leer");
    for (int i = 1; i <= nrLength; ++i)
        if (bytes[NrField.offset + i] < '0' || bytes[NrField.offset + i] > '9')
            return QStringLiteral("NR keine Zahl");
    const std::int32_t serverTyp = getInt(bytes, ServerTypOffset);
    if (serverTyp < ServerLocal || serverTyp > ServerInternet)
        return QStringLiteral("SERVERTYP %1 unbekannt").arg(serverTyp);
    const std::int32_t port = getInt(bytes, PortOffset);
    if (port < 0 || port > 65535)
        return QStringLiteral("PORT %1 ungültig").arg(port);
    return {};
}

} // namespace kh
