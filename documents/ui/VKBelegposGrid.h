#pragma once
// The sales line grids: the classic grid "DGR_Belegpos" and the extended grid
// "DGR_Belegposneu" on the sales data module's lines. The grid lays out its
// columns by the options, moves the cursor (Enter, Shift+Enter, skips),
// shows each column's prompt, opens the look-ups on their keys and hands
// every column it leaves to SalesLineEntry with that column's field.
//
// The window embeds one grid per page, calls betreten()/verlassen() when the
// focus enters or leaves it and runs the end of entry on erfassungBeenden().

#include "documents/SalesLineEntry.h"

#include "core/ui/DBGrid.h"

#include <functional>
#include <memory>

class QKeyEvent;

namespace kh {

class EKZeilenModell;
class TDMBelegVK;

class VKBelegposGrid : public DBGrid
{
    Q_OBJECT
public:
    VKBelegposGrid(VKGrid grid, TDMBelegVK& dm, std::function<DocumentRulesContext()> context,
                   VKEingabeDienste dienste, QWidget* parent = nullptr);
    ~VKBelegposGrid() override;

    SalesLineEntry& entry() { return *m_entry; }
    VKGrid grid() const { return m_grid; }

    // Every key in the text column of a new line (the text-template service).
    std::function<void(int key)> textVorlage;
    // F5 in the pieces and quantity columns of a new line (quantity calculator).
    std::function<void()> mengenKalkulator;

    // Lays the columns out anew (after the options changed).
    void spaltenAnwenden();
    // "Zusatzspalten": shows or hides the grid's extra columns.
    void setZusatzspalten(bool an);
    bool zusatzspalten() const { return m_zusatzspalten; }
    // Hides the columns the options do not show (after a stored layout was applied).
    void spaltenSichtbarkeit();
    // The focus entered the grid: a new line when there is none, cursor to column 0.
    void betreten();
    // The focus left the grid: a line in edit is posted, one in insert cancelled.
    void verlassen();
    // Moves the cursor to the column of field on the current line.
    void zuFeld(const QString& field);
    // The line kinds of the extended grid's kind list ("name=value" lines of "POSARTEN").
    void setPosArten(const QStringList& nameWert);
    // A locked document: no cell takes input, no line is appended or put into edit.
    void setNurLesen(bool nurLesen);
    bool nurLesen() const { return m_nurLesen; }

signals:
    // The prompt of the column entered.
    void statusText(const QString& text);
    // Esc outside a line being typed: the window ends the entry.
    void erfassungBeenden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int spalteVon(const QString& field) const;
    QString feldVon(int column) const;
    int aktuelleSpalte() const;
    // Moves the cursor to a column, passing over hidden and skipped ones.
    void zuSpalte(int spalte, bool rueckwaerts);
    void editorSchliessen();
    void spalteVerlassen(bool mitEnter, bool rueckwaerts);
    void schritt(const std::function<void()>& fn);
    bool tasteGedrueckt(QKeyEvent* event);
    bool zeileInBearbeitung() const;

    VKGrid m_grid;
    TDMBelegVK& m_dm;
    std::function<DocumentRulesContext()> m_context;
    std::unique_ptr<SalesLineEntry> m_entry;
    EKZeilenModell* m_model = nullptr;
    QVector<VKGridSpalte> m_spalten;
    QStringList m_posArten;
    QList<QObject*> m_delegates;
    bool m_imSchritt = false;
    bool m_nurLesen = false;
    bool m_zusatzspalten = false;
};

} // namespace kh
