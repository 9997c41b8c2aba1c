#pragma once
// "Archivierung": writes each lot the lot list shows as ARCHIV/PA_<n>.pdf
// with a chosen "POS*.rtm" template, and lists the archive.

#include <QDialog>

#include <functional>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace kh::db { class DataSet; }

namespace kh {

class TDMGLOBAL;

struct ArchivDienste
{
    std::function<QString()> archivVerzeichnis;
    std::function<QString()> reportVerzeichnis;
    // Opens a file with the program registered for it.
    std::function<void(const QString& file)> oeffnen;
};

class TFrm_Archiv : public QDialog
{
    Q_OBJECT
public:
    // partie: the lots to archive, as lot management shows them.
    TFrm_Archiv(TDMGLOBAL& global, kh::db::DataSet& partie, ArchivDienste dienste, QWidget* parent = nullptr);
    ~TFrm_Archiv() override;

    QLineEdit* E_Verzeichnis = nullptr;
    QListWidget* LB_Reports = nullptr;
    QTabWidget* Tabs = nullptr;
    QPlainTextEdit* M_Protokoll = nullptr;
    QTreeWidget* LV_Archiv = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* SB_Start = nullptr;

    void StartClick();
    void ArchivAnzeigen();

private:
    TDMGLOBAL& m_global;
    kh::db::DataSet& m_partie;
    ArchivDienste m_dienste;
};

} // namespace kh
