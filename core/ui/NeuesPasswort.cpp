/*
 * Asks for a replacement of the starting password in a modal dialog and returns the typed text. OK
 * leads to the overridden accept, which checks both fields and closes the dialog only if no
 * problem comes back; otherwise the reason appears in the label and the user can try again. The
 * wrapping function turns a cancel into an empty optional.
 */
#include "core/ui/NeuesPasswort.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kh {

// The first check that hits decides the message, so two empty fields are reported as empty
// although they match. The comparisons are exact: case and surrounding blanks count.
QString newPasswordProblem(const QString& password, const QString& repeated, const QString& startingPassword)
{
    if (password.isEmpty())
        return QStringLiteral("Das Passwort darf nicht leer sein.");
    if (password != repeated)
        return QStringLiteral("Die Passwörter stimmen nicht überein.");
    if (password == startingPassword)
        return QStringLiteral("Bitte ein anderes als das Startpasswort wählen.");
    return {};
}

NeuesPasswortDialog::NeuesPasswortDialog(const QString& startingPassword, QWidget* parent)
    : QDialog(parent)
    , m_starting(startingPassword)
{
    setObjectName(QStringLiteral("NeuesPasswort"));
    setWindowTitle(QStringLiteral("Neues Passwort"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sie haben sich mit dem Startpasswort angemeldet.\n"
                                                "Bitte vergeben Sie jetzt ein eigenes Passwort."),
                                 this));
    auto* form = new QFormLayout;
    E_Passwort = new QLineEdit(this);
    E_Passwort->setEchoMode(QLineEdit::Password);
    E_Wiederholung = new QLineEdit(this);
    E_Wiederholung->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Neues Passwort"), E_Passwort);
    form->addRow(QStringLiteral("Wiederholung"), E_Wiederholung);
    layout->addLayout(form);
    LB_Meldung = new QLabel(this);
    LB_Meldung->setStyleSheet(QStringLiteral("color: darkred"));
    layout->addWidget(LB_Meldung);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // QDialog::accept is virtual, so this connection reaches the override below and its checks,
    // not the plain closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString NeuesPasswortDialog::password() const
{
    return E_Passwort->text();
}

void NeuesPasswortDialog::accept()
{
    const QString problem = newPasswordProblem(E_Passwort->text(), E_Wiederholung->text(), m_starting);
    // Set on success as well, which clears the message of an earlier attempt.
    LB_Meldung->setText(problem);
    if (problem.isEmpty())
        QDialog::accept();
}

std::optional<QString> askNewPassword(const QString& startingPassword, QWidget* parent)
{
    NeuesPasswortDialog dialog(startingPassword, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

} // namespace kh
