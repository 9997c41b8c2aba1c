#pragma once
// The small dialog "Mail SMTP" shown before mails go out through the SMTP
// server: server, port, user name, password and the authentication switch
// of the mail settings record, and "SMTP check", which tests them without
// sending. MailAnSMTP opens it.

#include "core/app/SmtpRec.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kh {

class TDMSMTP;

class Tfrm_MailSMTP : public QDialog
{
    Q_OBJECT
public:
    Tfrm_MailSMTP(TDMSMTP& smtp, QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr; // Hostname
    QLineEdit* Edit2 = nullptr; // PORT
    QLineEdit* Edit3 = nullptr; // Username
    QLineEdit* Edit4 = nullptr; // Passwort
    QCheckBox* cb_aut = nullptr;
    QPushButton* BB_Check = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Cancel = nullptr;

    void fill(const SmtpRec& rec);
    // The fields over a copy of rec; nothing when the port is no whole
    // number ("ungültige Eingabe" was shown).
    std::optional<SmtpRec> fields(const SmtpRec& rec) const;
    // "SMTP check": tests the fields (on a copy, the record stays as it is)
    // and shows the status text.
    void BB_CheckClick();
    void BB_OKClick();

    // The record the dialog was filled from.
    SmtpRec Vorlage;

private:
    TDMSMTP& m_smtp;
};

// Shows the dialog on rec; OK writes the fields back, Cancel leaves rec as
// it was. Returns the dialog's result (1 for OK).
int MailAnSMTP(TDMSMTP& smtp, SmtpRec& rec);
// The same with the program's module.
int MailAnSMTP(SmtpRec& rec);

} // namespace kh
