#pragma once
// KHSTRUKTUR's window: the data directory (or server connection string), the
// structure file, the run with its log and progress, and a page with the
// table list and the script of the table in work. The run itself is the
// structure rules'; the window collects the choices and shows the lines.

#include "maintenance/khstruktur/rules/StrukturAbgleich.h"

#include "core/base/FormStorage.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace kh { class SingleInstance; }

namespace kh::khstruktur {

// What talks to the outside; the program fills it, tests replace it.
struct StrukturWindowHooks
{
    // A directory dialog (title, start directory); empty when cancelled.
    std::function<QString(const QString& title, const QString& start)> verzeichnis;
    // A file dialog (title, start directory, filter); empty when cancelled.
    std::function<QString(const QString& title, const QString& start, const QString& filter)> datei;
};

class TForm1 : public QDialog
{
    Q_OBJECT

public:
    // programDirectory: where KISTENHOF.DBS and KHSTRUKTUR.INI are.
    // arguments: the command line without the program's name.
    TForm1(QString programDirectory, QStringList arguments, StrukturWindowHooks hooks, QWidget* parent = nullptr);
    ~TForm1() override;

    // "Start Datenkonvertierung".
    void Button12Click();
    // The data directory given on the command line (empty without arguments).
    const QString& datenVerzeichnis() const { return m_datenVerzeichnis; }
    bool formStorageOn() const { return m_storageOn; }

    QTabWidget* Pages = nullptr;
    QLineEdit* DirEdit = nullptr;
    QPushButton* DirButton = nullptr;
    QLineEdit* FileEdit = nullptr;
    QPushButton* FileButton = nullptr;
    QPushButton* Button12 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QLabel* Erklaerung = nullptr;
    QCheckBox* CB_Abfrage = nullptr;
    QLabel* ST = nullptr;
    QProgressBar* Animate1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BB_Close = nullptr;
    QLabel* ST2 = nullptr;
    QListWidget* LB_Tabellen = nullptr;
    QPlainTextEdit* Memo_Script = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void LogZeile(const QString& line);
    void speichern();

    QString m_programDirectory;
    QStringList m_arguments;
    StrukturWindowHooks m_hooks;
    QString m_datenVerzeichnis;
    FormStorage m_storage;
    bool m_storageOn = true;
    bool m_shown = false;
};

// A second start of the program brings this window to the front.
void zweiterStartNachVorn(SingleInstance& instance, TForm1& window);

// The window as the program builds it.
std::unique_ptr<TForm1> createStrukturWindow(const QString& programDirectory, const QStringList& arguments,
                                             StrukturWindowHooks hooks);

} // namespace kh::khstruktur
