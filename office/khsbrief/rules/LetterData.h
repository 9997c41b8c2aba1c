#pragma once
// The prepared addresses of the serial letters (a copy of the statement's
// rows; the column OK marks the rows e-mail sending takes), their check for
// missing data, and the letter texts and forms of the report directory.

#include "office/khsbrief/rules/LetterSelection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace kh::db { class Connection; }

namespace kh::khsbrief {

struct AddressList
{
    QStringList columns;  // "OK" first, then the fetched fields
    QList<QVariantList> rows;
    bool prepared = false;

    int column(const QString& name) const;
    QString text(int row, const QString& name) const;
    bool marked(int row) const;
    void setMarked(int row, bool on);
    void markAll(bool on);
};

// Runs the statement (values bound) and copies its rows.
AddressList fetchAddresses(kh::db::Connection& conn, const LetterStatement& statement);

// Walks the rows from the first: a row without town or street (or without
// e-mail address when checkEmail is set; each test only where the column
// was fetched) loses its mark, and goOn is asked whether to check further.
// Returns the number of faulty rows found.
int checkAddresses(AddressList& list, const AddressTable& table, bool checkEmail, const std::function<bool(int row)>& goOn);

// The letter texts ("*.rtf") and forms ("SEBR*.rtm") of the report
// directory, names without path, sorted.
QStringList letterTexts(const QString& reportDir);
QStringList letterForms(const QString& reportDir);
// The file a new form is saved as: "SEBR" + name + ".rtm" (the name without
// path parts; empty when nothing usable remains).
QString newFormFileName(const QString& name);

// The text shown for an empty list.
inline const QString Leer = QStringLiteral("<leer>");

} // namespace kh::khsbrief
