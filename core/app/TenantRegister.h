#pragma once
// The tenant register: the file MANDANTEN.DAT in the program directory, shared
// by every program of the installation, its safety copy MANDANTEN.TMP, the
// in-memory tenant list MD_MAND that the tenant dialog shows and edits, and
// the last tenant used (KHLMD.INI).

#include "core/app/TenantRecord.h"

#include <QList>
#include <QString>

#include <utility>

namespace kh {

inline constexpr int TenantNotFound = 999999;

class TenantRegisterFile
{
public:
    explicit TenantRegisterFile(const QString& programDir);

    QString path() const { return m_path; }
    QString backupPath() const { return m_backupPath; }

    // Takes the MANDANTEN.TMP copy of a non-empty, undamaged register and
    // makes sure the register exists (an empty one when missing); false when
    // it can neither be found nor created. A damaged register is reported
    // ("Mandantentabelle beschädigt ...") and its good records still load.
    // Errors: "DDB-(26) ".
    bool open() const;

    // The records in file order; a record that cannot be read or fails the
    // basic checks (tenantRecordFault) is skipped.
    QList<TenantRecord> readAll() const;

    // What is wrong with the register, empty when its size is a multiple of
    // the record size and every record passes the basic checks. A damaged
    // register is reported by open() and never copied over MANDANTEN.TMP,
    // which may be the only good copy left.
    QString damage() const;

    // Puts MANDANTEN.TMP in place of the register: atomically and under the
    // writers' lock, so the register is never missing or half written. Says
    // why when it does not ("... not found", a damaged copy, a register that
    // cannot be written) and leaves the register as it was.
    bool restoreBackup() const;

    // Replaces the register with these records, atomically and under a lock,
    // so neither a crash nor a second writer leaves a damaged or half list.
    // False when the register could not be written (the old file stays).
    bool writeAll(const QList<TenantRecord>& records) const;

    // Record number (in the file) of the record whose NR equals nr exactly,
    // TenantNotFound when none.
    // current receives the matching record, or the last one read when none
    // matched. Errors: "DDB-(28) ".
    int find(const QString& nr, TenantRecord& current) const;

private:
    // The records that can be read, with their record number in the file.
    QList<std::pair<int, TenantRecord>> readPositioned() const;

    QString m_path;
    QString m_backupPath;
};

// The last tenant used, per user, in KHLMD.INI [LASTID] ID. Kept in the
// user's own configuration directory (not a directory shared between users).
QString lastTenantIniPath();
void saveLastTenant(int number, const QString& iniPath = lastTenantIniPath());
// 0 when the file, section or key is missing.
int loadLastTenant(const QString& iniPath = lastTenantIniPath());

enum class TenantOrder { Number, Name };

// MD_MAND: the tenant list while the tenant dialog is open. Posting or deleting
// a row marks it changed; only a changed list is written back on closing.
class TenantList
{
public:
    explicit TenantList(const QString& programDir, const QString& lastTenantIni = lastTenantIniPath());

    TenantRegisterFile& file() { return m_file; }
    void setLastTenantIni(const QString& path) { m_lastTenantIni = path; }

    bool isOpen() const { return m_open; }
    bool isModified() const { return m_modified; }
    const QList<TenantRecord>& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    const TenantRecord* current() const;
    int indexOfNr(const QString& nr) const;

    // Loads the register and positions on the last tenant used; returns that
    // tenant's number (also when it is no longer in the list). False when the
    // register cannot be opened ("kann Mandantentabelle nicht öffnen !").
    // Errors: "DDB-(30)".
    bool open(int* lastTenantNumber = nullptr);

    // Writes the list back when it was changed, in its current order.
    // Errors: "DDB-(32)".
    void close();

    // Drops the list without writing (used when the safety copy is restored).
    void discard();

    // The number of a new entry: one more than the highest NR, 1 for an empty list.
    int nextNumber() const;
    // A new entry with the next number and its defaults, not yet in the list.
    // Errors: "DDB-(34) ".
    TenantRecord prepareNew() const;

    // Posting: replaces a row, or appends one (and makes it current).
    void post(int row, const TenantRecord& record);
    int append(const TenantRecord& record);
    void remove(int row);

    // Reorders the rows (the dialog's sort); the list is not marked changed.
    void sort(TenantOrder order);

private:
    void markModified();

    TenantRegisterFile m_file;
    QString m_lastTenantIni;
    QList<TenantRecord> m_rows;
    int m_current = -1;
    bool m_open = false;
    bool m_modified = false;
};

// Satellite start-up: looks a tenant up by its number.
struct TenantLookup
{
    bool inRegister = false;      // the number is in the register
    bool directoryExists = false; // and its tenant directory exists
    TenantRecord record;          // the current tenant record afterwards
    bool ok() const { return inRegister && directoryExists; }
};
// Errors: "DDB-(24) ".
TenantLookup openTenantByNumber(const TenantRegisterFile& file, const QString& nr);

} // namespace kh
