#pragma once
// A tenant for document printing on each engine: sales delivery note 4711
// and invoice 4712 of customer 10001 with an article line and a deposit
// line, the code-list texts of the documents, the shipped templates in
// REPORTS, the sales module, the report data module and a print dialog whose
// printers are a recorder.

#include "documentflow/PrinterAccess.h"
#include "documentflow/TDMREPORT.h"
#include "documentflow/ui/TFrm_Standarddruck.h"
#include "documents/TDMBelegVK.h"
#include "masterdata/TDMBASIS.h"

#include "core/tests/app/AnsweringPrompts.h"
#include "core/testsupport/DbTest.h"

#include <QStringList>

#include <memory>

namespace kh::test {

class DocumentPrintDbTest : public DbEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Sales module for type art, standing on document nummer.
    void openSales(const QString& art, qint64 nummer);
    // The dialog for the document the sales module stands on (activated).
    TFrm_Standarddruck& dialog(const QString& richtung, const QString& art, const QString& nummer);
    // One value of the database.
    QVariant value(const QString& sql, const QVariantList& params = {});
    // The file names of a directory, sorted.
    static QStringList files(const QString& dir);
    // Text of a PDF (pdftotext -layout) and its information (pdfinfo).
    static QString pdfText(const QString& file);
    static QString pdfInfo(const QString& file);

    QString reports, exports, archiv;
    QString vkOptionen;
    QString sprache = QStringLiteral("NTV");
    QString programmVerzeichnis;
    QStringList errors;
    AnsweringPrompts prompts;
    QList<DruckJob> jobs;
    QList<int> rightsAsked;
    bool rightsGranted = true;
    std::unique_ptr<kh::TDMBASIS> basis;
    std::unique_ptr<kh::TDMBelegVK> vk;
    std::unique_ptr<kh::TDMREPORT> rep;
    std::unique_ptr<TFrm_Standarddruck> dlg;
    StandarddruckServices services;

private:
    PrinterAccess m_printers;
    std::function<void(const QString&, const QString&)> m_reportError;
};

} // namespace kh::test
