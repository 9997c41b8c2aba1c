#pragma once
// Errors of the database layer. A DbError carries the engine's own text and,
// where callers react to a specific condition, the error code that the rest of
// the system knows (duplicate key, missing table, locked record, ...).

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace kh::db {

namespace ErrorCode {
constexpr int None = 0;
constexpr int RecordLocked = 5035;     // record (or table) in use by another user
constexpr int ServerAccess = 7013;     // server or database file not reachable / busy
constexpr int TableCorrupt = 7016;
constexpr int IndexCorrupt = 7017;
constexpr int FileNotFound = 7041;     // table, database or file missing
constexpr int DuplicateKey = 7057;     // unique index violated
// Codes of this layer for conditions the client reports in its own way.
constexpr int Cancelled = 9001;        // statement stopped through the abort callback
constexpr int RecordChanged = 9002;    // current row was changed or deleted by someone else
constexpr int FieldNotFound = 9003;
constexpr int InvalidState = 9004;     // e.g. field written while the dataset is not in edit mode
constexpr int ProcedureNotFound = 9005;
constexpr int InvalidSql = 9006;       // identifier or statement rejected before it reached the engine
constexpr int OutOfRange = 9007;       // an amount beyond what a money column holds exactly
constexpr int NotADictionary = 9008;   // a file that is no (complete) tenant database
} // namespace ErrorCode

class DbError : public std::runtime_error
{
public:
    // message: what the user sees; engineText: the engine's own message (may equal message).
    DbError(int code, const QString& message, const QString& engineText = {}, const QString& sqlState = {});

    int code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QString& engineText() const { return m_engineText; }
    const QString& sqlState() const { return m_sqlState; }
    // what() is "Fehler <code>: <message>" when a code is set, else the message;
    // callers that look for "5035" in the text find it there.
    QString text() const { return QString::fromUtf8(what()); }

    bool isLockError() const { return m_code == ErrorCode::RecordLocked; }

private:
    int m_code;
    QString m_message;
    QString m_engineText;
    QString m_sqlState;
};

// A silent stop: handlers throw it to end an operation (insert, post, delete)
// without an error message; callers that show errors ignore it.
class Abort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation abgebrochen"; }
};

// Text of any exception, for handlers that prefix their location tag.
QString errorText(const std::exception& e);

} // namespace kh::db
