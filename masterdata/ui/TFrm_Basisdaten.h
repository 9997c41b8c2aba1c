#pragma once
// The auxiliary-tables window "Hilfstabellen": a tree of the code lists of
// KHBASIS on the left, the chosen list's page on the right and one navigator
// bar working on whichever list is shown. Besides the plain lists it edits
// the report templates, the function-key texts and value lists, the company
// information with its captions, the countries (with their import) and the
// tenant's SQL script files.

#include "core/ui/TFrm_Standard.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kh::db { class DataSet; class Query; }

namespace kh {

class DataBinder;
class DBGrid;
class DBNavigator;
class TDMBASIS;

class TFrm_Basisdaten : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_Basisdaten(TDMBASIS& basis, QWidget* parent = nullptr);
    ~TFrm_Basisdaten() override;

    // ---- hooks the program sets ------------------------------------------------------
    // KISTENHOF.INI of the program directory (the seven company captions).
    QString IniDatei;
    // The tenant's IMPORT, REPORTS and SQL directories, the program's SPRACHEN directory.
    QString ImportVerzeichnis, ReportVerzeichnis, SQLVerzeichnis, SprachVerzeichnis;
    // File choice (initial directory, filter "Text|*.EXT|..."); empty: cancelled.
    std::function<QString(const QString&, const QString&)> DateiWaehlen;
    // After closing: every dataset of the connection closed and the central
    // module's company data, keyboard texts, parameters and number ranges re-read.
    std::function<void()> NachSchliessen;

    // ---- operations ------------------------------------------------------------------
    void FormActivate() override;
    void FormClose() override;
    // Shows node index (0..21) as a click on it does.
    void KnotenWaehlen(int index);
    int aktuellerKnoten() const { return m_knoten; }
    // The list of node index; null for the producer parent and the scripts.
    kh::db::Query* liste(int index) const;
    void TastenLaden();
    void TexteSpeichern();
    void VorlagenBaumAufbauen();
    void VorlagenKlick(QTreeWidgetItem* item);
    void ReportWaehlen();
    // The language picture for the list's row given (-1: the current one,
    // also the new record's row): the button of the "Bilddatei" cell.
    // Returns the name stored (empty: none chosen).
    QString BildWaehlen(int zeile = -1);
    void LaenderLoeschen();
    void LaenderEinlesen();
    void ScriptsFuellen();
    void ScriptOeffnen();
    void ScriptSpeichern();

    // ---- controls --------------------------------------------------------------------
    QTreeWidget* TV_Basis = nullptr;
    QStackedWidget* Seiten = nullptr;
    QLabel* LB_Titel = nullptr;
    DBNavigator* Navigator = nullptr;
    // Per node: its grid (null for pages without one).
    std::array<DBGrid*, 22> Grids{};
    QPushButton *SB_Einlesen = nullptr, *SB_LaenderLoeschen = nullptr;
    // Templates.
    QTreeWidget* TV_Formulare = nullptr;
    QWidget* PN_Formular = nullptr;
    QLineEdit *ED_Titel = nullptr, *ED_Report = nullptr;
    QComboBox* CB_Drucker = nullptr;
    QSpinBox* SE_Kopien = nullptr;
    QPushButton* SB_Report = nullptr;
    // Function keys and value lists.
    std::array<QLineEdit*, 11> ED_FTasten{};
    QPushButton* SB_TexteSpeichern = nullptr;
    std::array<QPlainTextEdit*, 5> ME_Wertelisten{};
    // Company information.
    std::array<QLineEdit*, 7> ED_Firma{};
    std::array<QLineEdit*, 7> ED_Zusatz{};
    std::array<QPlainTextEdit*, 6> ME_Firma{};
    // Scripts.
    QRadioButton *RB_Standard = nullptr, *RB_Pickliste = nullptr;
    QListWidget* LB_Scripte = nullptr;
    QPlainTextEdit* ME_Script = nullptr;
    QPushButton *SB_ScriptOeffnen = nullptr, *SB_ScriptSpeichern = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* listenSeite(int index);
    QWidget* laenderSeite(int index);
    QWidget* formularSeite();
    QWidget* tastenSeite();
    QWidget* firmenSeite();
    QWidget* scriptSeite();
    QWidget* memoPanel(kh::db::DataSet& ds, const QString& field, QWidget* parent);
    void knotenGewechselt(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    int knotenVon(QTreeWidgetItem* item) const;
    void spinGeaendert(int value);
    // The chosen file's plain name into field of the current row, posted.
    // The name stored; empty when no file was chosen.
    QString dateiInFeld(kh::db::Query& q, const QString& verzeichnis, const QString& filter, const QString& feld);

    TDMBASIS& m_basis;
    QList<QTreeWidgetItem*> m_items;
    QList<DataBinder*> m_binder;
    DataBinder* m_formularBinder = nullptr;
    QStringList m_scripte;
    QString m_formulareSql;
    int m_knoten = -1;
    bool m_geoeffnet = false;
    bool m_laden = false;
};

} // namespace kh
