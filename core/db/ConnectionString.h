#pragma once
// Server connection strings ("host=... dbname=..." or "postgresql://...").
// They are read only by libpq's own parser, so that what the programs check
// (which database, which server) is exactly what libpq connects to. A key
// given twice is refused: libpq would take the last one, a reader of the
// text the first.

#include <QString>

#include <utility>
#include <vector>

namespace kh::db {

class ConnectionString
{
public:
    ConnectionString() = default;

    // Throws DbError (ServerAccess) when libpq cannot read the text or a key
    // is given twice. The message never shows a password.
    static ConnectionString parse(const QString& text);

    bool contains(const QString& key) const;
    QString value(const QString& key) const;
    // Replaces the key's value, or adds the key.
    void set(const QString& key, const QString& value);
    void remove(const QString& key);
    // Keys and values in libpq's order of keys.
    const std::vector<std::pair<QString, QString>>& options() const { return m_options; }

    // "key='value' ..." that libpq reads back to the same options.
    QString toString() const;
    // The same with every password replaced by "***", for texts people see.
    QString masked() const;

    static bool isSecretKey(const QString& key);

private:
    std::vector<std::pair<QString, QString>> m_options;
};

// A connection string as it may be shown: passwords replaced by "***". A text
// libpq cannot read is cut before the first key that names a password, so
// that no quoting (or lack of it) lets a part of it through.
QString maskedConnectionString(const QString& text);

} // namespace kh::db
