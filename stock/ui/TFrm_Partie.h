#pragma once
// "Aktuelle Partie": one lot with its purchase and sales figures, its texts
// and dates, and (when the caller hands its lines) the line the lot belongs
// to. Opened from the purchase form, from lot management and from the
// article form through ShowPartie.

#include "core/ui/TFrm_Standard.h"

#include <QHash>
#include <QString>

#include <functional>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kh::db { class DataSet; }

namespace kh {

class DataBinder;
class DBNavigator;

// What the dialog takes from its caller and the program.
struct PartieDialogUmgebung
{
    // CheckUserRecht (shows its own message when the right is missing);
    // unset: the logged-in user's rights.
    std::function<bool(int recht)> recht;
    // Creates the lot of the caller's current line (the purchase module's
    // PartieAnlegen). Only a caller that can create lots hands one in; without
    // it "Neue Partie" is never offered.
    std::function<void()> neuePartie;
};

class TFrm_Partie : public TFrm_Standard
{
    Q_OBJECT
public:
    // partie: the lot dataset (not null); zeilen: the lines, or null.
    TFrm_Partie(kh::db::DataSet& partie, kh::db::DataSet* zeilen, PartieDialogUmgebung umgebung,
                QWidget* parent = nullptr);
    ~TFrm_Partie() override;

    QLabel* LB_Status = nullptr;
    QPushButton* BB_NeuePartie = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QFrame* PN_Partie = nullptr;     // the lot's fields
    QFrame* PN_Position = nullptr;   // holds the line box
    QGroupBox* GB_Position = nullptr;
    // The field controls by column name ("PA_TEXT", "BP_MENGE", ...).
    QHash<QString, QWidget*> Felder;

    void FormActivate() override;
    void NeuePartieClick();

private:
    // Lot panel enabled exactly when there is a lot; "Neue Partie" offered
    // when there is none and the caller can create one.
    void panelAnpassen();
    bool hatPartie() const;

    kh::db::DataSet& m_partie;
    kh::db::DataSet* m_zeilen;
    PartieDialogUmgebung m_umgebung;
    DataBinder* m_partieBinder = nullptr;
    DataBinder* m_zeilenBinder = nullptr;
};

// Shows the lot dialog modally for the lot dataset and the lines (or none)
// and frees it; the modal result.
int ShowPartie(kh::db::DataSet* partie, kh::db::DataSet* zeilen, PartieDialogUmgebung umgebung = {});

} // namespace kh
