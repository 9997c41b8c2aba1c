/*
 * Keeps the tenant register on disk, its safety copy and the editable list in memory.
 * TenantRegisterFile does the file work: reading skips faulty records, while writing replaces the
 * whole file under a lock. TenantList loads the records through it in open(), changes them only in
 * memory, and hands them back in close() if something was marked modified. Calls must therefore
 * run open, edit, close; discard() ends the sequence without writing. openTenantByNumber goes to
 * the file directly and does not use the list.
 */
#include "core/app/TenantRegister.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace kh {

namespace {

const QString CannotOpenText = QStringLiteral("kann Mandantentabelle nicht öffnen !");
const QString CannotWriteText = QStringLiteral("Mandantentabelle kann nicht geschrieben werden!");

// A writer waits this long for another writer before giving up.
constexpr int RegisterLockTimeoutMs = 5000;

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure at
// any step leaves the old content in place.
bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// ok tells an unreadable file from an empty one, since both return empty bytes.
QByteArray fileBytes(const QString& path, bool* ok = nullptr)
{
    QFile in(path);
    const bool opened = in.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? in.readAll() : QByteArray();
}

// Empty when the bytes are a sound register.
QString registerFault(const QByteArray& bytes)
{
    // The size comes first so that every slice below is a full record: 1504 bytes are two records,
    // 1500 are a fault. Empty input has no fault; callers that need content must test for it
    // themselves.
    if (bytes.size() % TenantRecordSize != 0)
        return QStringLiteral("Größe %1 Bytes, kein Vielfaches von %2").arg(bytes.size()).arg(TenantRecordSize);
    for (qsizetype i = 0; i < bytes.size() / TenantRecordSize; ++i)
        if (const QString fault = tenantRecordFault(QByteArrayView(bytes).sliced(i * TenantRecordSize, TenantRecordSize));
            !fault.isEmpty())
            return QStringLiteral("Satz %1: %2").arg(i + 1).arg(fault);
    return {};
}

void reportDamage(const QString& fault, const QString& path, const QString& consequence)
{
    // All three values go into one arg() call, so a percent sign with a digit inside a path is not
    // taken for a placeholder.
    showInformation(QStringLiteral("Mandantentabelle beschädigt (%1): %2\r\n%3")
                        .arg(fault, QDir::toNativeSeparators(path), consequence));
}

} // namespace

TenantRegisterFile::TenantRegisterFile(const QString& programDir)
    : m_path(QDir(programDir).filePath(QStringLiteral("MANDANTEN.DAT")))
    , m_backupPath(QDir(programDir).filePath(QStringLiteral("MANDANTEN.TMP")))
{
}

bool TenantRegisterFile::open() const
{
    return withTag(QStringLiteral("DDB-(26) "), [&] {
        const QFileInfo info(m_path);
        // An empty register is not copied, because that would replace a filled safety copy with
        // nothing.
        if (info.exists() && info.size() > 0) {
            // The safety copy; a failure here must not keep the register closed.
            bool read = false;
            const QByteArray bytes = fileBytes(m_path, &read);
            // The read flag guards both branches: a file that could not be read is neither
            // reported as damaged nor copied as if it were empty.
            if (const QString fault = registerFault(bytes); read && !fault.isEmpty())
                reportDamage(fault, m_path, QStringLiteral("Die Sicherung MANDANTEN.TMP bleibt unverändert."));
            else if (read)
                writeWhole(m_backupPath, bytes);
        }
        if (!info.exists()) {
            QFile create(m_path);
            // NewOnly makes this fail when another program has created the register since the
            // check above, so that file is not truncated.
            create.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        }
        // A fresh QFileInfo is needed because info may still hold the state from before the file
        // was created.
        return QFileInfo(m_path).isFile();
    });
}

QList<TenantRecord> TenantRegisterFile::readAll() const
{
    QList<TenantRecord> records;
    for (const auto& [position, record] : readPositioned())
        records.append(record);
    return records;
}

// The number paired with a record is its place in the file and not in the result. If record 1 is
// faulty, the records around it still come back as 0 and 2.
QList<std::pair<int, TenantRecord>> TenantRegisterFile::readPositioned() const
{
    QList<std::pair<int, TenantRecord>> records;
    QFile in(m_path);
    if (!in.open(QIODevice::ReadOnly))
        throw TaggedError(in.errorString());
    // Integer division leaves out an incomplete record at the end of the file.
    const qint64 count = in.size() / TenantRecordSize;
    for (qint64 i = 0; i < count; ++i) {
        if (!in.seek(i * TenantRecordSize))
            continue;
        const QByteArray bytes = in.read(TenantRecordSize);
        if (bytes.size() != TenantRecordSize || !tenantRecordFault(bytes).isEmpty())
            continue;
        records.append({int(i), decodeTenantRecord(bytes)});
    }
    return records;
}

QString TenantRegisterFile::damage() const
{
    return registerFault(fileBytes(m_path));
}

bool TenantRegisterFile::restoreBackup() const
{
    // The lock lives in a file of its own because the register itself is replaced on writing. It
    // is held until the function returns, so reading the copy and replacing the register form one
    // step for other writers.
    QLockFile lock(m_path + QStringLiteral(".lck"));
    if (!lock.tryLock(RegisterLockTimeoutMs)) {
        showInformation(CannotWriteText);
        return false;
    }
    bool read = false;
    const QByteArray bytes = fileBytes(m_backupPath, &read);
    if (!read) {
        showInformation(m_backupPath + QStringLiteral(" not found"));
        return false;
    }
    QString fault = registerFault(bytes);
    // registerFault accepts zero bytes, so emptiness is refused here; otherwise an empty copy
    // would wipe the tenant list.
    if (fault.isEmpty() && bytes.isEmpty())
        fault = QStringLiteral("leer");
    if (!fault.isEmpty()) {
        reportDamage(fault, m_backupPath, QStringLiteral("Die Mandantenliste bleibt, wie sie ist."));
        return false;
    }
    if (!writeWhole(m_path, bytes)) {
        showInformation(CannotWriteText);
        return false;
    }
    return true;
}

// Gives up with false, and without a message, when the lock is not free within five seconds;
// showing something is left to the caller.
bool TenantRegisterFile::writeAll(const QList<TenantRecord>& records) const
{
    QLockFile lock(m_path + QStringLiteral(".lck"));
    if (!lock.tryLock(RegisterLockTimeoutMs))
        return false;
    QByteArray bytes;
    bytes.reserve(records.size() * TenantRecordSize);
    for (const TenantRecord& r : records)
        bytes += encodeTenantRecord(r);
    return writeWhole(m_path, bytes);
}

// The comparison is textual, so "007" does not find "7". current is overwritten at each step,
// which leaves the last record in it after a failed search; with no readable records it stays
// untouched. Position 0 is a valid result.
int TenantRegisterFile::find(const QString& nr, TenantRecord& current) const
{
    return withTag(QStringLiteral("DDB-(28) "), [&] {
        for (const auto& [position, record] : readPositioned()) {
            current = record;
            if (current.nr == nr)
                return position;
        }
        return TenantNotFound;
    });
}

QString lastTenantIniPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("Kistenhof2000/KHLMD.INI"));
}

void saveLastTenant(int number, const QString& iniPath)
{
    iniWriteInteger(iniPath, QStringLiteral("LASTID"), QStringLiteral("ID"), number);
}

int loadLastTenant(const QString& iniPath)
{
    return iniReadInteger(iniPath, QStringLiteral("LASTID"), QStringLiteral("ID"), 0);
}

TenantList::TenantList(const QString& programDir, const QString& lastTenantIni)
    : m_file(programDir)
    , m_lastTenantIni(lastTenantIni)
{
}

void TenantList::setCurrentRow(int row)
{
    // A row outside the list selects the last row, or -1 when the list is empty. With three rows,
    // both 3 and -1 select row 2.
    m_current = (row >= 0 && row < count()) ? row : (count() > 0 ? count() - 1 : -1);
}

// The pointer refers into the list itself, so do not keep it across a call that adds, removes,
// sorts or reloads rows.
const TenantRecord* TenantList::current() const
{
    return (m_current >= 0 && m_current < count()) ? &m_rows[m_current] : nullptr;
}

int TenantList::indexOfNr(const QString& nr) const
{
    for (int i = 0; i < count(); ++i)
        if (m_rows[i].nr == nr)
            return i;
    return -1;
}

bool TenantList::open(int* lastTenantNumber)
{
    return withTag(QStringLiteral("DDB-(30)"), [&] {
        // This must precede readAll(), which throws when the file cannot be opened; open() creates
        // a missing register first.
        if (!m_file.open()) {
            showInformation(CannotOpenText);
            return false;
        }
        m_rows = m_file.readAll();
        m_current = m_rows.isEmpty() ? -1 : int(m_rows.size()) - 1;
        m_modified = false;
        m_open = true;

        // The last tenant: a number no longer in the list leaves the list on its last row.
        const int last = loadLastTenant(m_lastTenantIni);
        if (const int row = indexOfNr(QString::number(last)); row >= 0)
            m_current = row;
        if (lastTenantNumber)
            *lastTenantNumber = last;
        return true;
    });
}

void TenantList::close()
{
    withTag(QStringLiteral("DDB-(32)"), [&] {
        if (m_open && m_modified) {
            if (!m_file.writeAll(m_rows))
                showInformation(CannotWriteText);
        }
        // Comes last because it clears the rows and the flags that the test above depends on.
        discard();
    });
}

void TenantList::discard()
{
    m_rows.clear();
    m_current = -1;
    m_modified = false;
    m_open = false;
}

// Gaps are not filled: 1, 2 and 7 give 8. Only the rows in memory count.
int TenantList::nextNumber() const
{
    int highest = 0;
    for (const TenantRecord& r : m_rows)
        highest = std::max(highest, r.nr.toInt());
    return highest + 1;
}

// Nothing is reserved, so two calls without an append() in between return the same number.
TenantRecord TenantList::prepareNew() const
{
    return withTag(QStringLiteral("DDB-(34) "), [&] { return newTenantRecord(nextNumber()); });
}

void TenantList::post(int row, const TenantRecord& record)
{
    // The check precedes any change, so a bad row throws with the list and its modified flag as
    // they were.
    if (row < 0 || row >= count())
        throw TaggedError(QStringLiteral("Datensatz nicht vorhanden"));
    m_rows[row] = record;
    m_current = row;
    markModified();
}

int TenantList::append(const TenantRecord& record)
{
    m_rows.append(record);
    m_current = count() - 1;
    markModified();
    return m_current;
}

// An invalid row is ignored here, whereas post() throws.
void TenantList::remove(int row)
{
    if (row < 0 || row >= count())
        return;
    m_rows.removeAt(row);
    // After the removal the same index names the row that moved up, or falls back to the last row
    // if the end was removed.
    setCurrentRow(row);
    markModified();
}

void TenantList::sort(TenantOrder order)
{
    // Rows move while sorting, so the current one is remembered by its NR and looked up again. A
    // null string stands for no current row.
    const QString currentNr = current() ? current()->nr : QString();
    // The stable sort keeps tenants of equal name in their previous order. Names compare by
    // character code and not by the rules of a language.
    std::stable_sort(m_rows.begin(), m_rows.end(), [order](const TenantRecord& a, const TenantRecord& b) {
        return order == TenantOrder::Number ? a.nrStr() < b.nrStr() : a.name < b.name;
    });
    if (!currentNr.isNull())
        m_current = indexOfNr(currentNr);
}

void TenantList::markModified()
{
    withTag(QStringLiteral("DDB-(36)"), [&] { m_modified = true; });
}

TenantLookup openTenantByNumber(const TenantRegisterFile& file, const QString& nr)
{
    return withTag(QStringLiteral("DDB-(24) "), [&] {
        TenantLookup result;
        if (!file.open()) {
            showInformation(CannotOpenText);
            return result;
        }
        if (file.find(nr, result.record) == TenantNotFound)
            return result;
        result.inRegister = true;
        // Tested only after a match: when nothing matched, record may hold some other tenant, and
        // inRegister stays false to say so.
        result.directoryExists = QFileInfo(result.record.verz).isDir();
        return result;
    });
}

} // namespace kh
