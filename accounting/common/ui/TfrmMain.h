#pragma once
// "Datev - Übergabe": the DATEV export of the interface file as a window. The
// user data (adviser, client, user tag, running number, output directory) are
// kept in KHDatev.ini in the program directory; the run itself is the DATEV
// export module's. The grid panel on the right shows what was read; a double
// click on "Protokoll" shows or hides it.

#include "accounting/common/formats/DatevExport.h"

#include <QDialog>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QWidget;

#include <functional>
#include <memory>

namespace kh { class RunLock; }
namespace kh::db { class Connection; }

namespace kh::fibu {

class TfrmMain : public QDialog
{
    Q_OBJECT

public:
    // quelle: the interface file; conn: the tenant's connection, for the
    // hand-over's run lock (none without).
    TfrmMain(QString programDir, const QString& quelle, kh::db::Connection* conn, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // False when the settings file could not be written (the window closes on show).
    bool usable() const { return m_usable; }

    void cmMDClick();
    // On the wizard's page a failure goes to the error handler tagged "FIBU-(300) ".
    void cmSaveClick();
    // Shows or hides the grid panel.
    void ProtokollDoubleClick();
    bool gridsShown() const;

    // KHFIBU's "DATEV-Export" page: the window becomes a part of the page.
    // Each run reads GDIFIBU2.STD of the directory fibuVerzeichnis() gives
    // (with trailing separator); there is no source edit and no close
    // button, a run without booking lines ends only the run, and the grid
    // panel shows or hides without resizing.
    void alsSeite(std::function<QString()> fibuVerzeichnis);
    bool istSeite() const { return bool(m_fibuVerzeichnis); }
    // The row of the buttons, for the page's own ones.
    QHBoxLayout* buttonRow = nullptr;

    QLineEdit *edBNum = nullptr, *edDFV = nullptr, *edANum = nullptr, *edMNum = nullptr, *edSKL = nullptr,
              *edOutPath = nullptr, *edQuelle = nullptr;
    QCheckBox* cb_Belegfeld2 = nullptr;
    QPushButton *cmMD = nullptr, *cmSave = nullptr, *cmClose = nullptr;
    QPlainTextEdit* memLog = nullptr;
    QLabel* lbProtokoll = nullptr;
    QWidget* pnLeft = nullptr;
    QWidget* pnGrids = nullptr;
    QTableWidget *grPK = nullptr, *grBU = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    // Writes the stored edit texts into [Userdata]; false when it cannot.
    bool einstellungenSpeichern();
    void fillGrids(const kh::datev::DatevTables& t);
    QList<QPair<QString, QLineEdit*>> stored() const;

    QString m_programDir;
    QString m_ini;
    std::unique_ptr<kh::RunLock> m_lock;
    bool m_usable = true;
    std::function<QString()> m_fibuVerzeichnis;
};

} // namespace kh::fibu
