#pragma once
// KHDOWNLOAD's main window: the settings, "Verbinden" fetching the
// description file, the module list with its colours and selection, and
// "&Update starten" handing the chosen files to the download window.

#include "maintenance/khdownload/rules/DownloadRules.h"
#include "maintenance/khdownload/rules/Installation.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;
class TDM_DB;

namespace kh::khdownload {

class TForm2;

// The memory table JvMD1 of the module list.
class ModulListe : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Spalte { Laden, Datei, Datum_Client, Datum_Server, Size, Spalten };
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void leeren();
    void anhaengen(const Zeile& z);
    std::vector<Zeile>& zeilen() { return m_rows; }
    const std::vector<Zeile>& zeilen() const { return m_rows; }
    void geaendert();

signals:
    // A check cell was edited by the user.
    void ladenGeaendert();

private:
    std::vector<Zeile> m_rows;
};

class TKHDownload : public QWidget
{
    Q_OBJECT

public:
    TKHDownload(const QString& programDir, const QString& downloadDir, QWidget* parent = nullptr);
    ~TKHDownload() override;

    // Fills the module list from the description file; true.
    bool ini_auslesen();
    // Size text of the file at url (HEAD); "0,00 MB" when the request fails.
    QString DateiGroesse(const QString& url) const;
    void LadenSetzen(int row, bool clear);
    bool AuswahlVorhanden();
    bool DateiInBenutzung() const;

    void btnVerbindenClick();
    void CB1Click();
    void Button_DownloadClick();

    const Einstellungen& einstellungen() const { return m_settings; }
    const QString& programmVerzeichnis() const { return m_programDir; }
    const QString& downloadVerzeichnis() const { return m_downloadDir; }
    // The chosen files of the last "&Update starten".
    const std::vector<Auftrag>& auswahl() const { return m_auswahl; }
    HttpsClient client() const;
    TForm2& downloadFenster() { return *m_form2; }

    QPushButton* btnVerbinden = nullptr;
    QPushButton* Button_Download = nullptr;
    QPushButton* Button_Schliessen = nullptr;
    QCheckBox* CB1 = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* TS_Downloadliste = nullptr;
    QWidget* TS_Protokoll = nullptr;
    QTableView* Grid = nullptr;
    QPlainTextEdit* Memo_protokoll = nullptr;
    QStatusBar* StatusBar = nullptr;
    ModulListe* JvMD1 = nullptr;

private:

    QString m_programDir;
    QString m_downloadDir;
    Einstellungen m_settings;
    std::vector<Auftrag> m_auswahl;
    std::unique_ptr<TForm2> m_form2;
};

// The program's start: settings written when missing and read, the download
// window created with the main window.
std::unique_ptr<TKHDownload> createDownloadWindow(TDM_DB& dm);

} // namespace kh::khdownload
