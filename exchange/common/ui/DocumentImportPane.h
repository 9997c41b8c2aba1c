#pragma once
// The import page of an exchange window: the document file and the line file
// held open, shown in two grids (the lines of the document current in the
// upper one), the buttons' states, closing, deleting one document from the
// files and the check run against the database.

#include "exchange/common/ExchangeFile.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QTableWidget;

namespace kh::db { class Connection; }

namespace kh::exchange {

class ExchangeProtocolPane;

class DocumentImportPane
{
public:
    struct Buttons
    {
        QPushButton *open, *close, *check, *read, *erase, *eraseDocument;
    };
    struct Display
    {
        // Fills the upper grid with the documents of the file.
        std::function<void(QTableWidget& grid, const ExchangeReader& documents)> documents;
        // Fills the lower grid with the lines of document nummer of kind art (-1 and "": none is current).
        std::function<void(QTableWidget& grid, const ExchangeReader& lines, qint64 nummer, const QString& art)> lines;
    };

    DocumentImportPane(Buttons buttons, QTableWidget& documents, QTableWidget& lines, Display display,
                       ExchangeProtocolPane& protocols);
    ~DocumentImportPane();

    bool isOpen() const { return m_files.size() == 2; }
    ExchangeReader& documents() { return *m_files[0]; }
    ExchangeReader& lines() { return *m_files[1]; }

    // Opening and erasing enabled always; check, close and deleting a document where filesOpen; reading where filesOpen and canRead.
    void setState(bool filesOpen, bool canRead);
    // Shows the open files (empty grids when none is); fromUpperGrid: the current document changed, keep the upper grid.
    void show(bool fromUpperGrid = false);
    // Opens both files in dir; a notice where they cannot be.
    void open(const QString& dir);
    // Lets the files go without showing it.
    void release();
    // Lets the files go, shows it and sets the buttons.
    void close();
    // Deletes the current document with its lines from the files, after asking.
    void eraseDocument();
    // The check run; its protocol goes to the import log (emptied first where clearFirst).
    void check(kh::db::Connection& db, const QString& richtung, const QString& art, bool clearFirst, const QString& tag);

private:
    Buttons m_buttons;
    QTableWidget& m_documents;
    QTableWidget& m_lines;
    Display m_display;
    ExchangeProtocolPane& m_protocols;
    std::vector<std::unique_ptr<ExchangeReader>> m_files;
    QMetaObject::Connection m_currentChanged;
};

} // namespace kh::exchange
