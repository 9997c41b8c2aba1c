#pragma once
// Asks a user who logged in with the installation's starting password for a
// password of their own: typed twice, not empty, not the starting password.

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;
class QLabel;

namespace kh {

class NeuesPasswortDialog : public QDialog
{
    Q_OBJECT
public:
    NeuesPasswortDialog(const QString& startingPassword, QWidget* parent = nullptr);

    QLineEdit* E_Passwort = nullptr;
    QLineEdit* E_Wiederholung = nullptr;
    QLabel* LB_Meldung = nullptr;

    QString password() const;
    void accept() override;

private:
    QString m_starting;
};

// The new password, or nothing when the user cancelled.
std::optional<QString> askNewPassword(const QString& startingPassword, QWidget* parent = nullptr);

// Why a new password is refused; empty when it is accepted.
QString newPasswordProblem(const QString& password, const QString& repeated, const QString& startingPassword);

} // namespace kh
