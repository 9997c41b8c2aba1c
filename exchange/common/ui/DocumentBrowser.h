#pragma once
// The documents of one direction and kind in an exchange window: the table
// as the selection filters it in a check grid (only the done flag can be
// changed), the lines of the current document below it, the search with F3
// and taking the current document into the single-document list.

#include "exchange/common/DocumentExchange.h"

#include <QString>

#include <functional>
#include <memory>

class QEvent;
class QLabel;
class QListWidget;
class TDM_DB;

namespace kh {
class DBGrid;
class TCheckDBGrid;
namespace db { class DataSetModel; class Query; class Table; }
} // namespace kh

namespace kh::exchange {

class DocumentBrowser
{
public:
    // recordLabel, where given, shows the current document's record number.
    DocumentBrowser(TDM_DB& dm, QString richtung, QString art, kh::TCheckDBGrid& grid, kh::DBGrid& lines,
                    QLabel* recordLabel = nullptr);
    ~DocumentBrowser();

    // Opens the table anew as selection filters it.
    void open(const DocumentSelection& selection);
    // Shows the current document's lines.
    void showLines();
    // Lets the grids go and closes the table and the lines.
    void close();

    kh::db::Table* table() { return m_beleg.get(); }
    // False, with a notice where the open table is empty.
    bool hasDocuments();
    // F3 in the grid: asks for a text and searches it in the current column. True: the key was taken.
    bool searchKey(QEvent* event,
                   const std::function<bool(const QString& caption, const QString& prompt, QString& value)>& eingabe);
    // The first document whose value in the current column starts with text; the first one where none does.
    void search(const QString& text);
    // Adds the current document's number to list, unless it is done or listed already.
    void addCurrentTo(QListWidget& list);

private:
    int currentField() const;

    TDM_DB& m_dm;
    QString m_richtung, m_art;
    kh::TCheckDBGrid& m_grid;
    kh::DBGrid& m_lines;
    QLabel* m_recordLabel;
    std::unique_ptr<kh::db::Table> m_beleg;
    std::unique_ptr<kh::db::Query> m_pos;
    std::unique_ptr<kh::db::DataSetModel> m_belegModel, m_posModel;
};

} // namespace kh::exchange
