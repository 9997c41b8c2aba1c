/*
 * Asks for a password and compares it with two stored values, the superuser's and the system's.
 * GetPasswortDialog builds the dialog with a reader function and runs it modally. BB_OKClick calls
 * that reader at the moment OK is pressed, so the tables are read then and not when the dialog
 * opens. The name in Ed_Benutzer takes no part in the check.
 */
#include "core/ui/Tfrm_Passwort.h"

#include "core/app/PasswordHash.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/app/UserRights.h"
#include "core/db/Connection.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// Fixed-width text columns may come back padded with blanks.
QString stored(const QVariant& value)
{
    // A NULL or missing value becomes an empty string, and so does a column holding only blanks.
    // Leading blanks stay: " ab  " gives " ab".
    QString text = value.toString();
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// The empty test comes first, so a missing row never reaches checkPassword. Every result except
// Mismatch counts as a match; a new PasswordCheck value would be accepted here too.
bool passt(const QString& gespeichert, const QString& passwort)
{
    return !gespeichert.isEmpty() && checkPassword(gespeichert, passwort) != PasswordCheck::Mismatch;
}

} // namespace

SchutzPasswoerter leseSchutzPasswoerter(kh::db::Connection& conn)
{
    SchutzPasswoerter werte;
    werte.superuser = stored(conn.selectValue(
        QStringLiteral("SELECT US_PASSWORD FROM USERTABLE WHERE US_BEDNAME = ?"), {SuperuserName}));
    werte.system = stored(conn.selectValue(QStringLiteral("SELECT PA_SYSPASS FROM PARAMETER")));
    return werte;
}

bool schutzPasswortGueltig(const SchutzPasswoerter& werte, const QString& passwort)
{
    if (passwort.isEmpty())
        return false;
    return passt(werte.superuser, passwort) || passt(werte.system, passwort);
}

Tfrm_Passwort::Tfrm_Passwort(std::function<SchutzPasswoerter()> werte, QWidget* parent)
    : QDialog(parent)
    , m_werte(std::move(werte))
{
    setObjectName(QStringLiteral("frm_Passwort"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Ed_Benutzer = new QLineEdit(this);
    Ed_Benutzer->setObjectName(QStringLiteral("Ed_Benutzer"));
    Ed_Passwort = new QLineEdit(this);
    Ed_Passwort->setObjectName(QStringLiteral("Ed_Passwort"));
    Ed_Passwort->setEchoMode(QLineEdit::Password);
    BB_OK = new QPushButton(QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_OK->setDefault(true);
    BB_CANCEL = new QPushButton(QStringLiteral("Abbrechen"), this);
    BB_CANCEL->setObjectName(QStringLiteral("BB_CANCEL"));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Benutzer"), Ed_Benutzer);
    fields->addRow(QStringLiteral("Passwort"), Ed_Passwort);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_CANCEL);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(223, 127);

    connect(BB_OK, &QPushButton::clicked, this, [this] { BB_OKClick(); });
    connect(BB_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_Passwort::BB_OKClick()
{
    // Stays false when no reader was given or when reading throws, so both cases end like a wrong
    // password.
    bool gueltig = false;
    try {
        gueltig = m_werte && schutzPasswortGueltig(m_werte(), Ed_Passwort->text());
    } catch (const std::exception&) {
        // Values that cannot be read accept nothing.
        gueltig = false;
    }
    if (gueltig) {
        accept();
        return;
    }
    // The dialog closes before the message appears, so each dialog allows one attempt.
    reject();
    showInformation(QStringLiteral("Falsches Passwort !"));
}

bool GetPasswortDialog(kh::db::Connection& conn, const QString& caption, const QString& benutzer)
{
    // The lambda holds conn by reference; that works because the dialog ends inside this function,
    // while conn is still valid.
    Tfrm_Passwort dialog([&conn] { return leseSchutzPasswoerter(conn); }, QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.Ed_Benutzer->setText(benutzer);
    dialog.Ed_Benutzer->setEnabled(benutzer != SuperuserName && benutzer != QLatin1String("system"));
    dialog.Ed_Passwort->setFocus();
    return dialog.exec() == QDialog::Accepted;
}

bool GetPasswortDialog(const QString& caption, const QString& benutzer)
{
    // Without an open connection the answer is false and no dialog appears.
    if (!DM_DB || !DM_DB->Connected())
        return false;
    return GetPasswortDialog(DM_DB->DB(), caption, benutzer);
}

} // namespace kh
