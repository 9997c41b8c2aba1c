#pragma once
// The password question before a protected action of the document windows
// (deleting a sales document, unlocking a finished one). It accepts the
// password of the superuser account or the system password of the
// parameters, both kept only as hashes (an old row may still hold a clear
// value). The comparison is exact; an empty password is never accepted.

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

namespace kh::db { class Connection; }

namespace kh {

// The stored values a protected action accepts, as read from the tables.
struct SchutzPasswoerter
{
    QString superuser; // US_PASSWORD of the superuser account
    QString system;    // PA_SYSPASS of the parameter row
};

// Reads both values; a missing row gives an empty value (which accepts nothing).
SchutzPasswoerter leseSchutzPasswoerter(kh::db::Connection& conn);
bool schutzPasswortGueltig(const SchutzPasswoerter& werte, const QString& passwort);

class Tfrm_Passwort : public QDialog
{
    Q_OBJECT
public:
    // werte is asked when OK is pressed.
    Tfrm_Passwort(std::function<SchutzPasswoerter()> werte, QWidget* parent = nullptr);

    QLineEdit* Ed_Benutzer = nullptr;
    QLineEdit* Ed_Passwort = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_CANCEL = nullptr;

    void BB_OKClick();

private:
    std::function<SchutzPasswoerter()> m_werte;
};

// Shows the dialog modally with the caption and the user name preset (the
// user field is locked for the superuser and for "system"); true when it was
// closed with an accepted password. The values come from conn.
bool GetPasswortDialog(kh::db::Connection& conn, const QString& caption, const QString& benutzer);
// The same on the program's connection.
bool GetPasswortDialog(const QString& caption, const QString& benutzer);

} // namespace kh
