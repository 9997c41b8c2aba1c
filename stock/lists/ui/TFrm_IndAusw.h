#pragma once
// "Individuelle Auswertungen": the users' own statement scripts of the
// tenant's SQL directory, their parameters, a run through the statement
// runner and the print of the result with the parameter values.

#include "core/ui/TFrm_Standard.h"

#include "core/db/MemTable.h"
#include "stock/lists/UserReports.h"

#include <QVariantList>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kh {

class StatementRunner;

class TFrm_IndAusw : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_IndAusw(std::unique_ptr<StatementRunner> runner, QWidget* parent = nullptr);
    ~TFrm_IndAusw() override;

    QPushButton* SB_SQL = nullptr;
    QPushButton* SB_Ergebnis = nullptr;
    QPushButton* BB_Bildschirm = nullptr;
    QListWidget* FLB_SQL = nullptr;
    QPlainTextEdit* MM_INFO = nullptr;
    QLabel* ST_REPORT = nullptr;
    QTableWidget* SG_Params = nullptr;
    QLabel* LB_Datensatz = nullptr;

    // The result of the last run (closed until a statement gave rows).
    kh::db::MemTable QAusw;

    // What the window needs from the program.
    std::function<QString()> SqlVerzeichnis;                  // the tenant's SQL directory
    std::function<void(const QStringList& zeilen, const QString& name, QString& result)> Editor;
    std::function<void(kh::db::DataSet& daten)> Daten;
    std::function<bool()> Passwort;                           // before a writing statement runs
    std::function<QString()> Benutzer;                        // for the log row of a writing statement
    std::function<void(kh::db::DataSet& ds)> Formate;         // the shared display formats
    std::function<void(bool show)> Fortschritt;               // the progress window
    std::function<void(kh::db::DataSet& daten, const QVariantList& names, const QVariantList& values,
                       const QString& mask, const QString& title)>
        DruckDialog;

    void FormActivate() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent* event) override;

    void FLB_SQLClick();
    void SB_SQLClick();
    void LoeschenClick();
    void SB_ErgebnisClick();
    void BB_DruckenClick();
    // Runs the statement of the script read last; false when the user declined.
    bool Abfragestarten();

    // The file list anew from the SQL directory.
    void refreshList();
    // Names and texts of the parameter grid.
    QStringList parameterNames() const { return m_params; }
    QStringList parameterTexts() const;

private:
    QString selectedPath() const;
    void showScript(const SqlScript& script);

    std::unique_ptr<StatementRunner> m_runner;
    bool m_activated = false;
    SqlScript m_script;
    QString m_statement;
    QStringList m_params;
};

} // namespace kh
