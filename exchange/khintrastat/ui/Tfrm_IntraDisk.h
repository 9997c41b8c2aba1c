#pragma once
// The diskette declaration dialog: writes the month's declaration files
// into the tenant's data directory, copies them to the chosen directory and
// prints a cover sheet per file.

#include "exchange/khintrastat/rules/IntraDisk.h"
#include "exchange/khintrastat/rules/TDMINTRASTAT.h"
#include "exchange/khintrastat/ui/IntrastatHooks.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
namespace kh { class DirectoryEdit; }
class TDM_DB;

namespace kh::khintrastat {

class Tfrm_IntraDisk : public QDialog
{
    Q_OBJECT
public:
    Tfrm_IntraDisk(TDM_DB& dm, TDMINTRASTAT& is, IntrastatHooks hooks, IntraDisk& disk, const IntraParameter& p,
                   QWidget* parent = nullptr);

    QPushButton *btnCreateFile = nullptr, *btnPrintReport = nullptr, *btnClose = nullptr;
    QPushButton* LB_Link = nullptr;  // the statistics office's online reporting portal
    QLabel *LB_Meldemonat = nullptr, *LB_Einkauf = nullptr, *LB_Verkauf = nullptr, *LB_Status = nullptr;
    kh::DirectoryEdit* DirectoryEdit1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;         // the application's hints while the dialog is open
    QPlainTextEdit* Memo1 = nullptr;

    bool mitEinkauf = false, mitVerkauf = false;
    void btnCreateFileClick();
    void btnPrintReportClick();
    void LB_LinkClick();
    const IntraDisk::Ausgabe& ausgabe() const { return m_ausgabe; }

private:
    void PPrintBegleitzettel(const QString& label, const QString& materialNr, const IntraDisk::Lauf& lauf);

    TDM_DB& m_dm;
    TDMINTRASTAT& m_is;
    IntrastatHooks m_hooks;
    IntraDisk& m_disk;
    IntraParameter m_p;
    IntraDisk::Ausgabe m_ausgabe;
    bool m_erzeugt = false;
};

// Checks the parameters and shows the dialog for the wanted directions.
void ShowIntraDisk(TDM_DB& dm, TDMINTRASTAT& is, const IntrastatHooks& hooks, bool einkauf, bool verkauf,
                   const QString& periode, QWidget* parent);

} // namespace kh::khintrastat
