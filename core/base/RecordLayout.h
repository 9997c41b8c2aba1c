#pragma once
// One facility for every exchange file the system writes or reads: a record
// is a table of fields, and the same table drives writing a line and reading
// it back. Three kinds of line:
//   Fixed      each field at its position and length, padded and aligned;
//   Delimited  the fields in table order, separated by one character;
//   Tagged     each field written as its tag followed by its value (and an
//              optional text after it), in table order, a field left out
//              when its condition says so; read back by tag name, without
//              regard to case.
// Values are texts: the format's own value routines (amounts, dates ...) turn
// numbers into the text the layout places. The file side (code page, line end,
// no byte-order mark) is the LayoutFile's.

#include "core/base/Codepage.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <functional>
#include <stdexcept>

class QIODevice;

namespace kh {

// Field values of one record by field name.
using LayoutRecord = QMap<QString, QString>;

enum class FieldKind { Text, Number, Amount, Date };
enum class FieldAlign { Left, Right };

struct LayoutField
{
    QString name;                 // key in the record
    FieldKind kind = FieldKind::Text;
    // Fixed lines: 1-based position and length; padding and alignment.
    int position = 0;
    int length = 0;
    QChar pad = QLatin1Char(' ');
    FieldAlign align = FieldAlign::Left;
    // Tagged lines: the tag as written ("<Nam>=", "[Pk]="), the text written
    // after the value, and when the field is written at all (always when
    // neither is set): optional fields only when the record holds a value for them.
    QString tag;
    QString after;
    std::function<bool(const LayoutRecord&)> when;
    bool optional = false;
};

class LayoutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class RecordLayout
{
public:
    enum class Kind { Fixed, Delimited, Tagged };

    // lineLength: the blank record FixedLine starts from is at least that long.
    static RecordLayout fixed(QList<LayoutField> fields, int lineLength = 0);
    static RecordLayout delimited(QChar separator, QList<LayoutField> fields);
    static RecordLayout tagged(QList<LayoutField> fields);

    Kind kind() const { return m_kind; }
    const QList<LayoutField>& fields() const { return m_fields; }

    // The line of a record (without line end). A fixed field whose value is
    // longer than its length is an error, never silently cut.
    QString write(const LayoutRecord& record) const;
    // The record of a line: fixed fields cut out and stripped of their
    // padding, delimited fields by order, tagged fields by tag name (a field
    // whose tag the line does not hold is absent).
    LayoutRecord read(const QString& line) const;

    // The name of a tag as written: "<Nam>=" and "[Pk]=" give "Nam" and "Pk".
    static QString tagName(const QString& tag);

    // The index of the field of that name in the table; -1 when none.
    int indexOf(const QString& name) const;
    QChar separator() const { return m_separator; }

private:
    friend class FixedLine;
    Kind m_kind = Kind::Fixed;
    QChar m_separator;
    QList<LayoutField> m_fields;
    // Fixed lines: the line of a record without values (every field padded,
    // the gaps blank), and whether two fields share a place.
    QString m_blank;
    bool m_overlapping = false;
};

// A fixed line built in place, for files of many records: the line starts as
// the layout's record without values, and each value goes straight to its
// field's place, padded and aligned. The text is the same as write() of a
// record holding the values set (a later value of a field replaces an earlier
// one), blank-filled to the layout's line length or minLength, whichever is
// longer. Fields are addressed by their index in the layout's table.
class FixedLine
{
public:
    explicit FixedLine(const RecordLayout& layout, int minLength = 0);
    // A value longer than its field throws LayoutError, as write() does.
    void set(int field, QStringView value);
    QString text() const;

private:
    const RecordLayout& m_layout;
    int m_minLength;
    QString m_line;
    LayoutRecord m_record; // layouts whose fields overlap go through write()
};

// A delimited line built from values by field index (the fields in table
// order, unset ones empty), prefixed by a text; the same as the prefix
// followed by write() of a record holding the values set.
class DelimitedLine
{
public:
    explicit DelimitedLine(const RecordLayout& layout);
    void set(int field, QString value);
    // Throws LayoutError for a value holding the separator, as write() does.
    QString text(QStringView prefix = {}) const;

private:
    const RecordLayout& m_layout;
    QVarLengthArray<QString, 48> m_values;
};

// The pieces of a tagged line in order: each "<name>=" or "[name]=" opens a
// field that runs to the next such tag. A "<" or "[" that opens no tag stays
// in the value.
struct TaggedPiece
{
    QString name;
    QString value;
};
QList<TaggedPiece> splitTaggedLine(const QString& line);

// The file side of a layout: code page and line end, no byte-order mark.
struct LayoutFile
{
    Codepage codepage = Codepage::Windows1252;
    QByteArray lineEnd = QByteArrayLiteral("\r\n");

    // Writes one line in the file's code page and line end; throws LayoutError
    // when the device refuses the bytes.
    void writeLine(QIODevice& out, const QString& line) const;
    QByteArray encodeLine(const QString& line) const;
    // Appends the line in the file's code page and its line end to out.
    void appendLine(QByteArray& out, QStringView line) const;
    // The lines of the file's bytes, line ends (CR LF or LF) removed.
    QStringList readLines(const QByteArray& bytes) const;
};

} // namespace kh
