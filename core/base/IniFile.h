#pragma once
// INI files with the classic private-profile rules: sections and keys are
// matched without regard to case, the value is the text behind the first "="
// (blanks at both ends trimmed), the order of sections and keys is kept, and
// lines the program does not touch are written back unchanged. Reading a
// missing file gives empty values and never creates the file.
//
// QSettings is deliberately not used: it escapes keys such as
// "Stammdaten - Kunden" and reorders sections.

#include "core/base/Codepage.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kh {

class IniFile
{
public:
    // An empty object, not bound to a file (save() needs a path then).
    IniFile() = default;
    // Loads the file if it exists. ANSI files are Windows-1252; a file that
    // starts with a UTF-8 byte-order mark is read and written as UTF-8.
    explicit IniFile(const QString& path, Codepage codepage = Codepage::Windows1252);

    static IniFile fromText(const QString& text);

    const QString& path() const { return m_path; }
    bool existed() const { return m_existed; }

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // "key=value" lines of a section in file order (what a section-values read gives).
    QStringList sectionLines(const QString& section) const;

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // The value as an integer; def when missing, 0 when not a number.
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    // True for a non-zero integer, "true"/"yes" not counted: only numbers decide.
    bool readBool(const QString& section, const QString& key, bool def = false) const;

    // A value is one line: line breaks in it become a blank, so a value can
    // never add a key or a section of its own. What would not read back as
    // written is refused: false, nothing changes, and lastError() says why.
    // That is a section name that is empty, has "]" or a line break, or blanks
    // at either end; a key that is empty, has "=" or a line break, starts with
    // "[" or ";" or has blanks at either end; and a section, key or value with
    // a character the file's code page cannot hold.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);
    static bool isWritableSection(const QString& section);
    static bool isWritableKey(const QString& key);
    // Why the last refused write was refused; empty after a write that was taken.
    const QString& lastError() const { return m_lastError; }
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

    QString toText() const;
    // Writes atomically (temporary file and rename); creates missing directories.
    bool save() const;
    bool saveAs(const QString& path) const;
    bool isModified() const { return m_modified; }

private:
    struct Line
    {
        QString raw;    // the line as read (for lines not touched)
        QString key;    // empty for comments and blank lines
        QString value;
        bool dirty = false;
    };
    struct Section
    {
        QString name;      // empty for lines before the first section
        QString rawHeader; // "[name]" as read
        QList<Line> lines;
    };

    void parse(const QString& text);
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    static const Line* findLine(const Section& s, const QString& key);

    QString m_path;
    Codepage m_codepage = Codepage::Windows1252;
    bool m_existed = false;
    bool m_modified = false;
    QString m_newline = QStringLiteral("\r\n");
    QList<Section> m_sections;
    QString m_lastError;
};

// Single-value helpers that open, change and save a file in one call.
QString iniReadString(const QString& path, const QString& section, const QString& key, const QString& def = {});
int iniReadInteger(const QString& path, const QString& section, const QString& key, int def = 0);
// False also when the section or key is refused (see writeString); the file is then left alone.
bool iniWriteString(const QString& path, const QString& section, const QString& key, const QString& value);
bool iniWriteInteger(const QString& path, const QString& section, const QString& key, int value);

} // namespace kh
